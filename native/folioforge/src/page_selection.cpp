/*
 * Rewrites a document's page tree from a list of zero-based indexes. The list is checked in full
 * before any page is removed, so a rejected selection takes nothing out; then the current pages
 * leave the tree and the chosen ones are added in list order. The temporary form keeps both lists
 * and makes the same swap backwards in its destructor.
 */
#include "page_selection.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <exception>
#include <set>
#include <stdexcept>

namespace folioforge {
namespace {

std::vector<QPDFPageObjectHelper> pagesAt(const std::vector<QPDFPageObjectHelper>& pages,
                                          const std::vector<std::int32_t>& indexes)
{
    if (indexes.empty())
        throw std::invalid_argument("selectPages needs a list of page indexes");
    std::set<std::int32_t> seen;
    std::vector<QPDFPageObjectHelper> selected;
    selected.reserve(indexes.size());
    for (std::int32_t index : indexes) {
        if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
            throw std::invalid_argument("page index out of range");
        // insert().second is false for an index already seen: {2, 0, 2} throws at its third entry.
        if (!seen.insert(index).second)
            throw std::invalid_argument("page index selected twice");
        selected.push_back(pages[static_cast<std::size_t>(index)]);
    }
    return selected;
}

void replacePages(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& current,
                  const std::vector<QPDFPageObjectHelper>& next)
{
    QPDFPageDocumentHelper document(pdf);
    for (const auto& page : current)
        document.removePage(page);
    // false appends at the end, so {2, 0} gives the old third page, then the first.
    for (const auto& page : next)
        document.addPage(page, false);
}

} // namespace

void keepOnlyPages(QPDF& pdf, const std::vector<std::int32_t>& indexes)
{
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    replacePages(pdf, pages, pagesAt(pages, indexes));
}

// m_kept is built from m_allPages, so the members' declaration order matters.
TemporaryPageSelection::TemporaryPageSelection(QPDF& pdf, const std::vector<std::int32_t>& indexes)
    : m_pdf(pdf), m_allPages(QPDFPageDocumentHelper(pdf).getAllPages()), m_kept(pagesAt(m_allPages, indexes))
{
    replacePages(m_pdf, m_allPages, m_kept);
}

TemporaryPageSelection::~TemporaryPageSelection()
{
    try {
        replacePages(m_pdf, m_kept, m_allPages);
    } catch (const std::exception& error) {
        // Only running out of memory gets here; the document keeps the selection and its owner's next
        // request sees the pages it has.
        std::fprintf(stderr, "folioforge: page list not restored: %s\n", error.what());
    }
}

} // namespace folioforge
