#pragma once

// The app's store for secrets (the account session, the pending sign-in verifier, the remembered login):
// texts under keys, kept by the system keyring. Every operation is asynchronous and may fail; a failure
// raises SecureStoreError, whose English message names the operation but never the value.

#include "common/errors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace dorvalink::platform {

class SecureStoreError : public StateError {
public:
    using StateError::StateError;
};

class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The value under `key`, or none when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores `value` under `key`, replacing an earlier value.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Deletes the value under `key`; a missing key is no failure.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace dorvalink::platform
