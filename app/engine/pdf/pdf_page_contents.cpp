#include "engine/pdf/pdf_page_contents.h"

#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/pdf_format_failure.h"

namespace dorvalink::engine {

std::vector<PdfValue> pageContentReferences(PdfDocumentReader& reader, const PdfDictionary& page,
                                            const char* failureMessage)
{
    std::vector<PdfValue> contents;
    // A null /Contents means the same as none: the page draws nothing of its own.
    if (const PdfValue* value = page.findPresent("Contents")) {
        const PdfValue& resolved = reader.resolve(*value);
        if (resolved.isArray())
            contents = resolved.asArray();
        else
            contents.push_back(*value);
    }
    for (const PdfValue& member : contents) {
        if (!member.isRef())
            failPdfFormat(failureMessage);
    }
    return contents;
}

} // namespace dorvalink::engine
