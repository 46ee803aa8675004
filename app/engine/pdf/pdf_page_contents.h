#pragma once

#include "engine/pdf/pdf_value.h"

#include <vector>

namespace dorvalink::engine {

class PdfDocumentReader;

// The content streams a page draws, as references: the members of an array /Contents, or the single value,
// or none. Anything that is not a reference fails with `failureMessage`.
std::vector<PdfValue> pageContentReferences(PdfDocumentReader& reader, const PdfDictionary& page,
                                            const char* failureMessage);

} // namespace dorvalink::engine
