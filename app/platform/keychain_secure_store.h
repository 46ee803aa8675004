#pragma once

// The secure store on the desktop keyring (Secret Service through qtkeychain). qtkeychain's plain-text
// fallback stays off: without a keyring every operation fails instead of writing secrets to a file.
// A keyring can wait for ever behind an unlock prompt, so every job has the app's own time-out; a job
// that runs out counts as failed, and its late answer is dropped.

#include "platform/secure_store.h"

#include <chrono>

namespace dorvalink::platform {

class KeychainSecureStore : public SecureStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};

    explicit KeychainSecureStore(QString service = QStringLiteral("dorvalink"),
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace dorvalink::platform
