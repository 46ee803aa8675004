#pragma once

// The output folder the user chose last, kept by the host for the next start. The folder is stored as
// its absolute path and given back only while that path still names a directory.

#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::platform {

inline constexpr auto kOutputDirectoryBookmarkKey = "kestrowline.outputDirectoryBookmark";

class OutputDirectoryBookmark {
public:
    explicit OutputDirectoryBookmark(std::shared_ptr<PreferencesStore> store);

    // Remembers `folder`; false when the store did not keep it. An older folder is then forgotten as
    // well, so that the next start does not bring it back over the user's newer choice.
    QCoro::Task<bool> save(QString folder);
    // The remembered folder while it is an absolute path of a directory; none otherwise.
    std::optional<QString> restore() const;

private:
    std::shared_ptr<PreferencesStore> m_store;
};

} // namespace dorvalink::platform
