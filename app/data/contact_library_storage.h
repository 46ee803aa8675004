#pragma once

// The stored form of the library and the task under "contact_library_v1", and the first-run seeding.

#include "data/contact_library.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

namespace dorvalink::data {

// {"book": the library object, "task": the ids as given}, compact.
QString libraryStorageText(const ContactLibrary& library, const QStringList& taskContactIds);

struct StoredLibrary {
    ContactLibrary library;
    QStringList taskContactIds; // as stored, repeats included
};

// Reads a stored library text: a JSON object whose "book" is an object and whose "task" is a list of
// texts. Raises FormatError for text that is not JSON and TypeError for members of the wrong kind.
StoredLibrary decodeLibraryStorageText(const QString& text);

// The stored library text, seeding it first when none is stored: an empty library when the installation
// has been used (hasWorkspacePreferences), else the sample library in the language of `languageTag`,
// with all its contacts as the task. Marks the seeding done under "workspace.samples_initialized.v1".
// Raises StateError when the store does not take a write.
QCoro::Task<QString> loadContactLibraryJson(std::shared_ptr<platform::PreferencesStore> store, QString languageTag);

} // namespace dorvalink::data
