// The remembered login's item in the secure store: its exact form, damaged items, store failures.
#include "account/remembered_login.h"
#include "platform/in_memory_secure_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using platform::InMemorySecureStore;
using Operation = InMemorySecureStore::Operation;

namespace {

// Taken from the store class itself, so the tests look at the same item that the code under test
// reads and writes.
const QString kKey = QString::fromLatin1(RememberedLoginStore::kItemKey);

} // namespace

TEST(RememberedLogin, SavesTheTrimmedEmailAndThePasswordAsTypedAndReadsThemBack)
{
    auto store = std::make_shared<InMemorySecureStore>();
    RememberedLoginStore logins(store);
    test::runTask(logins.saveLogin(u"  user@example.co \n"_qs, u" pass word "_qs));
    // The item is compared as text, which fixes the member order and the lack of spaces as well as
    // the values. Blanks around the e-mail are dropped, while those around the password belong to
    // it and stay.
    EXPECT_EQ(store->peek(kKey), u"{\"version\":1,\"email\":\"user@example.co\",\"password\":\" pass word \"}"_qs);
    EXPECT_EQ(test::runTask(logins.readLogin()), (RememberedLogin{u"user@example.co"_qs, u" pass word "_qs}));

    test::runTask(logins.clearLogin());
    EXPECT_FALSE(store->peek(kKey));
    test::runTask(logins.clearLogin()); // nothing to delete: no delete is sent
    EXPECT_EQ(store->count(Operation::remove), 1);
}

TEST(RememberedLogin, ADamagedItemIsDeletedAndReadsAsNone)
{
    // Most rows break a single rule: the version must be the number 1, both texts must be present
    // and non-empty, and the password must be a text. The rest are not a JSON object at all.
    const char* damaged[] = {
        R"({"version":2,"email":"a@b.co","password":"secret12"})",
        R"({"version":"1","email":"a@b.co","password":"secret12"})",
        R"({"email":"a@b.co","password":"secret12"})",
        R"({"version":1,"email":"a@b.co","password":""})",
        R"({"version":1,"email":"","password":"secret12"})",
        R"({"version":1,"email":"a@b.co","password":12345678})",
        R"([1,"a@b.co","secret12"])",
        "not json",
        "",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        auto store = std::make_shared<InMemorySecureStore>();
        // Written straight into the store, because saveLogin would not produce such an item.
        store->put(kKey, QString::fromUtf8(text));
        EXPECT_EQ(test::runTask(RememberedLoginStore(store).readLogin()), std::nullopt);
        // Reading alone removes the damaged item; no clearLogin is needed.
        EXPECT_FALSE(store->peek(kKey));
    }
    auto store = std::make_shared<InMemorySecureStore>();
    // Trimming belongs to saving, so a leading blank already in the stored e-mail survives the
    // read.
    store->put(kKey, u"{\"version\":1.0,\"email\":\" a@b.co\",\"password\":\"secret12\"}"_qs);
    EXPECT_EQ(test::runTask(RememberedLoginStore(store).readLogin()),
              (RememberedLogin{u" a@b.co"_qs, u"secret12"_qs})); // 1.0 is 1; texts as stored
}

TEST(RememberedLogin, StoreFailuresReachTheCallerAndLeaveTheItem)
{
    auto store = std::make_shared<InMemorySecureStore>();
    RememberedLoginStore logins(store);
    store->put(kKey, u"{\"version\":1,\"email\":\"a@b.co\",\"password\":\"secret12\"}"_qs);
    store->setFailing(Operation::read, true);
    // A failed read throws instead of returning nullopt, which keeps it apart from "no login" and
    // from a damaged item that would be deleted.
    EXPECT_THROW(test::runTask(logins.readLogin()), platform::SecureStoreError);
    // Reads work again, so the failing delete is what makes clearLogin throw.
    store->setFailing(Operation::read, false);
    store->setFailing(Operation::remove, true);
    EXPECT_THROW(test::runTask(logins.clearLogin()), platform::SecureStoreError);
    store->setFailing(Operation::write, true);
    EXPECT_THROW(test::runTask(logins.saveLogin(u"b@c.co"_qs, u"another1"_qs)), platform::SecureStoreError);
    // The old e-mail is still there after a failed read, delete and write, so a failed save does
    // not cost the user the earlier login.
    EXPECT_TRUE(store->peek(kKey)->contains(u"a@b.co"));
}
