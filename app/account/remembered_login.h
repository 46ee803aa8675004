#pragma once

// The remembered login: the e-mail and password of the last password sign-in, kept in one item of the
// secure store when the user asks for it, so that the sign-in form can be filled in next time.

#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::account {

struct RememberedLogin {
    QString email;
    QString password;
    bool operator==(const RememberedLogin&) const = default;
};

class RememberedLoginStore {
public:
    static constexpr const char* kItemKey = "dorvalink.remembered_login.v1";

    explicit RememberedLoginStore(std::shared_ptr<platform::SecureStore> store);

    // Writes {"version":1,"email":<trimmed>,"password":<as typed>}; failures go to the caller.
    QCoro::Task<void> saveLogin(QString email, QString password);
    // None without an item. A damaged item is deleted and read as none; a failed read goes to the caller.
    QCoro::Task<std::optional<RememberedLogin>> readLogin();
    // Deletes the item when there is one; failures go to the caller.
    QCoro::Task<void> clearLogin();

private:
    std::shared_ptr<platform::SecureStore> m_store;
};

// The item's text and its reader; the reader raises a FormatError ("Unsupported remembered login",
// "Invalid remembered login") for anything else.
QString rememberedLoginText(const QString& email, const QString& password);
RememberedLogin readRememberedLoginText(const QString& text);

} // namespace dorvalink::account
