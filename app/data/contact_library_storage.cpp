/*
 * Converts the library and task to and from one stored text, and supplies that text at start-up.
 * Loading returns stored text as it is, without decoding it; with none stored, it builds a
 * library, saves it, then sets the marker. Each write is awaited and checked before the next step.
 */
#include "data/contact_library_storage.h"

#include "common/errors.h"
#include "common/json.h"
#include "data/contact_library_json.h"
#include "data/json_fields.h"
#include "data/sample_library.h"
#include "data/workspace_preference_keys.h"
#include "data/workspace_preferences.h"

namespace dorvalink::data {

namespace {

// Takes the store by reference, so the caller must keep it alive until this finishes;
// loadContactLibraryJson does so by awaiting it.
QCoro::Task<void> markSamplesInitialized(platform::PreferencesStore& store)
{
    const bool done = co_await store.setBool(kSamplesInitializedKey, true);
    if (!done)
        throw StateError(QStringLiteral("Could not save the sample initialization marker."));
}

} // namespace

QString libraryStorageText(const ContactLibrary& library, const QStringList& taskContactIds)
{
    Json task = Json::array();
    for (const QString& id : taskContactIds)
        task.push_back(jsonString(id));
    Json text = Json::object();
    text["book"] = contactLibraryToJson(library);
    text["task"] = std::move(task);
    return dumpJson(text);
}

StoredLibrary decodeLibraryStorageText(const QString& text)
{
    const Json json = parseJson(text);
    requireObject(json, "contact_library_v1");
    const Json* book = jsonMember(json, "book");
    StoredLibrary stored;
    // A missing "book" is passed on as null, so it is refused like any other value that is not an
    // object.
    stored.library = contactLibraryFromJson(requireObject(book ? *book : Json(), "book"));
    stored.taskContactIds = requireTextList(json, "task");
    return stored;
}

// Both parameters are taken by value: the coroutine holds them while it is suspended, even if the
// caller's own copies go.
QCoro::Task<QString> loadContactLibraryJson(std::shared_ptr<platform::PreferencesStore> store, QString languageTag)
{
    if (const auto stored = store->getString(kContactLibraryKey)) {
        // The text can be present without the marker, for example when an earlier run saved the
        // library but failed on the second write. The marker is then added and the library left
        // alone.
        if (!store->containsKey(kSamplesInitializedKey)) {
            co_await markSamplesInitialized(*store);
        }
        co_return *stored;
    }
    const ContactLibrary library = hasWorkspacePreferences(*store) ? ContactLibrary() : buildSampleLibrary(languageTag);
    QStringList task;
    // With an empty library this loop adds nothing, so the stored task is an empty list.
    for (const WatermarkContact& contact : library.contacts)
        task.append(contact.id);
    const QString text = libraryStorageText(library, task);
    // The library goes first: if this write fails, no marker claims a seeding that did not happen,
    // and the next load seeds again.
    const bool done = co_await store->setString(kContactLibraryKey, text);
    if (!done)
        throw StateError(QStringLiteral("Could not save the initial watermark library."));
    co_await markSamplesInitialized(*store);
    co_return text;
}

} // namespace dorvalink::data
