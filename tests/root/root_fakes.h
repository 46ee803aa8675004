#pragma once

// What the root tests share: starts of the account services the test settles, workspace pages whose
// writes the test holds, and controllers that never reach a network.

#include "account/account_controller.h"
#include "common/async.h"
#include "root/root_services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>
#include <stdexcept>
#include <vector>

namespace dorvalink::test {

class FakeWorkspacePage : public root::WorkspacePage {
public:
    explicit FakeWorkspacePage(root::WorkspacePageRequest request) : request(std::move(request))
    {
        setObjectName(QStringLiteral("fake-workspace"));
        writes.resolve();
    }

    QCoro::Task<void> settlePendingWrites() override
    {
        ++settleCalls;
        const SharedPromise<void> settled = writes;
        co_await settled;
    }

    // Replaced by a test that holds the page's writes; resolved from the start otherwise.
    void holdWrites() { writes = SharedPromise<void>(); }

    root::WorkspacePageRequest request;
    SharedPromise<void> writes;
    int settleCalls = 0;
};

struct RootFakes {
    // A start nobody settled ends now, so no coroutine waits on it past the test.
    ~RootFakes()
    {
        for (account::AccountServicesStart& start : starts)
            start.reject(std::make_exception_ptr(std::runtime_error("test ended")));
    }

    std::vector<account::AccountServicesStart> starts;
    std::vector<QPointer<FakeWorkspacePage>> pages;
    // Set before a page is made: the next page holds its writes.
    bool holdNextWrites = false;

    root::RootServices services()
    {
        root::RootServices result;
        result.beginAccountServices = [this](account::AccountRoot&) {
            starts.emplace_back();
            return starts.back();
        };
        result.makeWorkspace = [this](root::WorkspacePageRequest request) -> root::WorkspacePage* {
            auto* page = new FakeWorkspacePage(std::move(request));
            if (holdNextWrites)
                page->holdWrites();
            holdNextWrites = false;
            pages.emplace_back(page);
            return page;
        };
        return result;
    }

    FakeWorkspacePage* lastPage() const { return pages.empty() ? nullptr : pages.back().data(); }
};

// Lets what the screens started (the sign-in screen's read of the remembered login) finish, and the
// screens that left go, so nothing outlives the test.
inline void finishPendingEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A controller over a client with no stored session and no network: signed out once started.
std::shared_ptr<account::AccountController> makeOfflineController();

} // namespace dorvalink::test
