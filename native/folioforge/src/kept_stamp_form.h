#pragma once

// The stamp form on every page of a document the engine keeps open for many stamps: the pages get the
// form for one save and lose it again afterwards, so that the next stamp starts from the document as it
// was opened.

#include "image_stamp.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <optional>
#include <string>
#include <vector>

namespace folioforge {

// What a kept document holds from one stamp to the next: the form's streams and each page's two content
// streams (the opening "q" and the drawing), reused so that the document does not grow with every stamp.
struct KeptStampObjects {
    StampFormStreams form;
    std::vector<QPDFObjectHandle> openings;
    std::vector<QPDFObjectHandle> drawings;
};

// While it lives, page i draws the form `kept.form.appearance` with the matrix `matrices[i]` (six numbers):
// its resources (its own or inherited) are copied onto it with the form added under `formName` (or the
// first of formName1, formName2, … that its XObjects do not use), its contents are wrapped in "q" … "Q"
// and followed by the drawing, and an empty /Annots goes. Fails on a page whose resources, XObjects,
// contents or annotations are not of their kind, leaving every page as it was.
class PagesWithStampForm {
public:
    PagesWithStampForm(QPDF& pdf, KeptStampObjects& kept, const std::vector<std::string>& matrices,
                       const std::string& formName);
    // Gives every page back the /Resources, /Contents and /Annots it had.
    ~PagesWithStampForm();
    PagesWithStampForm(const PagesWithStampForm&) = delete;
    PagesWithStampForm& operator=(const PagesWithStampForm&) = delete;

private:
    struct SavedPage {
        QPDFObjectHandle page;
        std::optional<QPDFObjectHandle> resources;
        std::optional<QPDFObjectHandle> contents;
        std::optional<QPDFObjectHandle> annots;
    };

    void restore() noexcept;

    std::vector<SavedPage> m_saved;
};

} // namespace folioforge
