#pragma once

#include <QStringList>

namespace dorvalink::shell {

// The three placeholder recipients of the first-run sample library, in the language of `tag` (Korean for
// a tag outside the four translated ones). Each is the name, watermark text and greeting of one sample
// contact. The Korean texts are keys of the exact translation table, which gives the other languages.
QStringList sampleRecipientNames(const QString& tag);

} // namespace dorvalink::shell
