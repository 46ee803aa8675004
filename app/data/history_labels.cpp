#include "data/history_labels.h"

#include "common/json.h"

#include <array>
#include <utility>

namespace dorvalink::data {

namespace {

// A section that is missing compares as null, so a snapshot text that lacks one still gets a label.
Json sectionOf(const Json& snapshot, const char* key)
{
    const Json* section = jsonMember(snapshot, key);
    return section ? *section : Json();
}

} // namespace

QString historyChangeLabel(const QString& beforeJson, const QString& afterJson)
{
    static const std::array<std::pair<const char*, const char16_t*>, 4> sections{{
        {"pdfs", kPdfListChangeLabel},
        {"book", kLibraryEditLabel},
        {"task", kTaskChangeLabel},
        {"presets", kSavedRecipeEditLabel},
    }};
    const Json before = parseJson(beforeJson);
    const Json after = parseJson(afterJson);
    for (const auto& [key, label] : sections) {
        if (dumpJsonUtf8(sectionOf(before, key)) != dumpJsonUtf8(sectionOf(after, key)))
            return QString::fromUtf16(label);
    }
    return QString::fromUtf16(kRecipeSettingsChangeLabel);
}

} // namespace dorvalink::data
