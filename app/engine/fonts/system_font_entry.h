#pragma once

#include <QString>

namespace dorvalink::engine {

// One font file offered by the font menu: its display name and full path.
struct SystemFontEntry {
    QString name;
    QString path;
    bool operator==(const SystemFontEntry&) const = default;
};

} // namespace dorvalink::engine
