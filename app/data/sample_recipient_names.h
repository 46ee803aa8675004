#pragma once

#include <QStringList>

namespace dorvalink::data {

// The three placeholder person names of the first-run sample library in the language of `languageTag`
// ("en", "ja", "zh-Hans", "zh-Hant"; any other tag gives the Korean names).
QStringList sampleRecipientNames(const QString& languageTag);

} // namespace dorvalink::data
