#pragma once

// Which pages a document's page tree holds: an editor's selection for good, or one save's selection of a
// document that stays whole.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdint>
#include <vector>

namespace folioforge {

// Keeps only the pages at `indexes`, in that order; the others leave the page tree (their objects stay in
// the document). Throws std::invalid_argument for an empty list, an index out of range or one given twice.
void keepOnlyPages(QPDF& pdf, const std::vector<std::int32_t>& indexes);

// Keeps only the pages at `indexes` while it lives, and puts the whole page list back, in its order, when
// it goes (also when the work in between failed or was cancelled). A page tree with intermediate nodes
// comes back flat, its inherited attributes on the pages: the same pages as before.
class TemporaryPageSelection {
public:
    TemporaryPageSelection(QPDF& pdf, const std::vector<std::int32_t>& indexes);
    ~TemporaryPageSelection();
    TemporaryPageSelection(const TemporaryPageSelection&) = delete;
    TemporaryPageSelection& operator=(const TemporaryPageSelection&) = delete;

private:
    QPDF& m_pdf;
    std::vector<QPDFPageObjectHelper> m_allPages;
    std::vector<QPDFPageObjectHelper> m_kept;
};

} // namespace folioforge
