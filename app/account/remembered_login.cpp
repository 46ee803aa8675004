/*
 * Keeps one e-mail and password pair as versioned JSON text under a single secure store key.
 * Saving builds the text and writes it; reading parses and checks it, and removes a text that
 * fails the check, so that the next read finds nothing. Store errors are not caught here and reach
 * whoever awaits the task.
 */
#include "account/remembered_login.h"

#include "common/errors.h"
#include "common/json.h"
#include "data/json_fields.h"

namespace dorvalink::account {

namespace {

QString key()
{
    return QString::fromLatin1(RememberedLoginStore::kItemKey);
}

// A missing, non-string or empty member ends in the same error, so a login that was read has text
// in both fields.
QString requireNonEmptyText(const Json& object, const char* name)
{
    const Json* member = jsonMember(object, name);
    if (!member || !member->is_string() || member->get_ref<const std::string&>().empty())
        throw FormatError(QStringLiteral("Invalid remembered login"));
    return jsonToQString(*member);
}

} // namespace

QString rememberedLoginText(const QString& email, const QString& password)
{
    Json item = Json::object();
    item["version"] = 1;
    item["email"] = jsonString(email.trimmed());
    item["password"] = jsonString(password);
    return dumpJson(item);
}

RememberedLogin readRememberedLoginText(const QString& text)
{
    const Json item = parseJson(text);
    const Json* version = jsonMember(item, "version");
    if (!item.is_object() || !version || data::jsonNumber(*version) != 1.0)
        throw FormatError(QStringLiteral("Unsupported remembered login"));
    return RememberedLogin{requireNonEmptyText(item, "email"), requireNonEmptyText(item, "password")};
}

RememberedLoginStore::RememberedLoginStore(std::shared_ptr<platform::SecureStore> store) : m_store(std::move(store)) {}

QCoro::Task<void> RememberedLoginStore::saveLogin(QString email, QString password)
{
    co_await m_store->write(key(), rememberedLoginText(email, password));
}

QCoro::Task<std::optional<RememberedLogin>> RememberedLoginStore::readLogin()
{
    const std::optional<QString> stored = co_await m_store->read(key());
    if (!stored)
        co_return std::nullopt;
    // C++ does not allow co_await inside a catch handler, so the handlers only set this flag and
    // the removal waits until after them.
    bool damaged = false;
    std::optional<RememberedLogin> login;
    try {
        login = readRememberedLoginText(*stored);
    } catch (const FormatError&) {
        damaged = true;
    } catch (const TypeError&) {
        damaged = true;
    }
    if (damaged) {
        co_await clearLogin();
        co_return std::nullopt;
    }
    co_return login;
}

QCoro::Task<void> RememberedLoginStore::clearLogin()
{
    const std::optional<QString> stored = co_await m_store->read(key());
    if (stored)
        co_await m_store->remove(key());
}

} // namespace dorvalink::account
