// The secure store on a real keyring (run by with_private_keyring.sh inside a private session bus).
#include "platform/keychain_secure_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::platform;
using namespace std::chrono_literals;

TEST(KeychainSecureStore, KeepsReplacesAndDeletesTextsInTheKeyring)
{
    KeychainSecureStore store(QStringLiteral("dorvalink-test"));
    const QString key = QStringLiteral("dorvalink.test.item");
    EXPECT_EQ(test::runTask(store.read(key)), std::nullopt);
    test::runTask(store.write(key, QStringLiteral("{\"version\":1,\"password\":\"비밀 pass\"}")));
    EXPECT_EQ(test::runTask(store.read(key)), QStringLiteral("{\"version\":1,\"password\":\"비밀 pass\"}"));
    test::runTask(store.write(key, QStringLiteral("second")));
    EXPECT_EQ(test::runTask(store.read(key)), QStringLiteral("second"));

    // Another service name is another item.
    KeychainSecureStore other(QStringLiteral("dorvalink-other"));
    EXPECT_EQ(test::runTask(other.read(key)), std::nullopt);

    test::runTask(store.remove(key));
    EXPECT_EQ(test::runTask(store.read(key)), std::nullopt);
    test::runTask(store.remove(key)); // deleting what is not there is no failure
}

TEST(KeychainSecureStore, AJobWithoutAnAnswerInTimeFailsAndItsLateAnswerIsDropped)
{
    const QString key = QStringLiteral("dorvalink.test.slow");
    KeychainSecureStore store(QStringLiteral("dorvalink-test"));
    test::runTask(store.write(key, QStringLiteral("kept")));

    KeychainSecureStore impatient(QStringLiteral("dorvalink-test"), 0ms);
    EXPECT_THROW(test::runTask(impatient.read(key)), SecureStoreError);
    // qtkeychain runs one job at a time: this read starts only once the late answer has come (to nobody).
    EXPECT_EQ(test::runTask(store.read(key)), QStringLiteral("kept"));
    test::runTask(store.remove(key));
}
