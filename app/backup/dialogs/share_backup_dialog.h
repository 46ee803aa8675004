#pragma once

#include "data/contact_library.h"
#include "data/watermark_preset.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace dorvalink::backup {

// What the user chose to share, and how.
struct ShareSelection {
    QSet<QString> contactIds;
    QSet<QString> groupIds;
    QSet<QString> presetIds;
    bool encrypt = true;
    std::optional<QString> password; // only when encrypting

    friend bool operator==(const ShareSelection&, const ShareSelection&) = default;
};

// Picks watermark texts, groups and recipes on three tabs and whether the file is encrypted; gives the
// selection, or none when cancelled.
QCoro::Task<std::optional<ShareSelection>> showShareBackupDialog(QWidget* parent, data::ContactLibrary library,
                                                                 QList<data::WatermarkPreset> savedRecipes);

} // namespace dorvalink::backup

Q_DECLARE_METATYPE(dorvalink::backup::ShareSelection)
