// Prepares a start-up benchmark run: the workspace preferences with a library of N contacts and M recipes
// (in the preferences file the app opens), and a signed-in account whose session the app restores from
// the keyring. The backend comes from the app's own settings (DORVALINK_BACKEND_URL and _KEY).
// Usage: startup_seed --contacts N --recipes M --email E --password P

#include "account/account_bootstrap.h"
#include "data/contact_library.h"
#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/watermark_settings.h"
#include "data/workspace_preference_keys.h"
#include "platform/shared_preferences.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

using namespace dorvalink;

namespace {

// Turns command-line pairs into options, then runs one coroutine inside the Qt event loop that
// does the work step by step: library, samples flag, recipes, then the account. The order matters
// for what a failed run leaves behind, since preferences written before an account error stay
// written. The outcome travels back through the event loop's exit code, which becomes the exit
// code of the process.
struct SeedOptions {
    int contacts = 0;
    int recipes = 0;
    QString email;
    QString password;
};

// Ids and texts come from the index alone, so the same count gives the same library on each run.
// `arg` replaces both %1 marks of the watermark text, so contact 7 carries its number twice there.
data::ContactLibrary libraryOf(int count)
{
    QList<data::WatermarkContact> contacts;
    contacts.reserve(count);
    for (int i = 0; i < count; ++i) {
        data::WatermarkContact contact;
        contact.id = QStringLiteral("contact-%1").arg(i);
        contact.name = QStringLiteral("수신자 %1").arg(i);
        contact.watermarkText = QStringLiteral("CONFIDENTIAL — 수신자 %1 (reader%1@example.co)").arg(i);
        contact.emailGreeting = contact.name;
        contacts.append(contact);
    }
    return data::ContactLibrary(std::move(contacts), {});
}

// The recipes differ only in id and name; all hold the default settings. A count of 0 gives an
// empty set.
data::SavedPresets recipesOf(int count)
{
    data::SavedPresets saved;
    for (int i = 0; i < count; ++i)
        saved.presets.append({QStringLiteral("recipe-%1").arg(i), QStringLiteral("Recipe %1").arg(i),
                              data::defaultWatermarkSettings()});
    return saved;
}

// Takes the options by value so that the coroutine's frame owns them across its suspensions.
QCoro::Task<void> seed(SeedOptions options)
{
    const std::shared_ptr<platform::PreferencesStore> store = platform::sharedPreferences();
    // The empty second argument is the list of task ids: the contacts are in the library, but none
    // is in the task.
    const QString library = data::libraryStorageText(libraryOf(options.contacts), {});
    auto writingLibrary = store->setValue(QString(data::kContactLibraryKey), library);
    const bool stored = co_await std::move(writingLibrary);
    if (!stored)
        throw std::runtime_error("the library was not stored");
    auto writingFlag = store->setValue(QString(data::kSamplesInitializedKey), true);
    co_await std::move(writingFlag);
    auto writingRecipes = data::PresetStore(store).savePresets(recipesOf(options.recipes));
    co_await std::move(writingRecipes);

    account::AccountBackend& backend = account::AccountBackend::instance();
    auto initialising = backend.initializedClient(backend.validateConfig());
    const std::shared_ptr<account::AuthClient> client = co_await std::move(initialising);
    try {
        auto signingUp = client->signUp(options.email, options.password, QStringLiteral("dorvalink://login-callback"));
        co_await std::move(signingUp);
    } catch (...) {
        // Already there from an earlier run: sign in below.
    }
    // Runs whether or not the sign-up threw; an exception here leaves `seed` and ends the run with
    // status 1.
    auto signingIn = client->signInWithPassword(options.email, options.password);
    co_await std::move(signingIn);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SeedOptions options;
    const QStringList arguments = app.arguments();
    // Reads name and value in pairs: a last name without a value is ignored, and an unknown name
    // is skipped together with its value. `toInt` gives 0 for text that is not a number.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == u"--contacts")
            options.contacts = value.toInt();
        else if (name == u"--recipes")
            options.recipes = value.toInt();
        else if (name == u"--email")
            options.email = value;
        else if (name == u"--password")
            options.password = value;
    }
    int status = 0;
    // The coroutine reaches `status` through the lambda's captures, so `run` must outlive it; it
    // is a local of `main` that lasts beyond `exec`.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            auto seeding = seed(options);
            co_await std::move(seeding);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "startup_seed: %s\n", error.what());
            status = 1;
        }
        QCoreApplication::exit(status);
    };
    // Starts the work from within the running loop, because `QCoreApplication::exit` has no effect
    // before `exec` has begun.
    QTimer::singleShot(0, &app, [&] {
        auto running = run();
        (void)running;
    });
    const int code = app.exec();
    account::AccountBackend::instance().shutdown();
    return code;
}
