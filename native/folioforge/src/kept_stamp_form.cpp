/*
 * Puts one form on every page of an open document and takes it off again. For each page the
 * constructor records three entries, then sets a copied resource dictionary with the form,
 * contents placed between two kept streams, and a fresh annotation array. restore writes the
 * recorded entries back, from the destructor or when a page fails. This undoes the change
 * completely because shared dictionaries and arrays are copied, never edited in place. The
 * document must outlive the object, whose destructor still writes to the pages.
 */
#include "kept_stamp_form.h"

#include <stdexcept>

namespace folioforge {
namespace {

constexpr int kMaxResourceDepth = 64;

std::optional<QPDFObjectHandle> presentEntry(QPDFObjectHandle& dictionary, const char* key)
{
    // getKey answers null for a missing key too, so both cases are saved as nullopt and putEntry
    // later removes the key.
    QPDFObjectHandle value = dictionary.getKey(key);
    if (value.isNull())
        return std::nullopt;
    return value;
}

void putEntry(QPDFObjectHandle& dictionary, const char* key, const std::optional<QPDFObjectHandle>& value)
{
    if (value)
        dictionary.replaceKey(key, *value);
    else
        dictionary.removeKey(key);
}

// The page's own resources, else the nearest ancestor's, else none (an empty dictionary).
QPDFObjectHandle inheritedResources(QPDFObjectHandle node)
{
    // The count stops a /Parent chain that loops back on itself. At most 64 nodes are looked at,
    // the page included; if the 64th has no resources but still a parent, the search fails.
    for (int looked = 1;; ++looked) {
        QPDFObjectHandle resources = node.getKey("/Resources");
        if (!resources.isNull()) {
            // An entry of the wrong kind ends the search with an error instead of falling through
            // to the parent, whose resources it overrides.
            if (!resources.isDictionary())
                throw std::runtime_error("page resources are not a dictionary");
            return resources;
        }
        QPDFObjectHandle parent = node.getKey("/Parent");
        if (parent.isNull())
            return QPDFObjectHandle::newDictionary();
        if (looked == kMaxResourceDepth)
            throw std::runtime_error("cyclic page resources");
        if (!parent.isDictionary())
            throw std::runtime_error("page parent is not a dictionary");
        node = parent;
    }
}

// `formName`, or the first of formName1, formName2, … that is not a key of `xobjects`.
std::string freeFormName(QPDFObjectHandle& xobjects, const std::string& formName)
{
    std::string name = formName;
    // When /Fm and /Fm1 are both taken, /Fm is answered as /Fm2.
    for (std::int64_t suffix = 1; xobjects.hasKey(name); ++suffix)
        name = formName + std::to_string(suffix);
    return name;
}

// A copy of the resources the page draws with, with the form added; returns the name it got there.
std::string addFormToResources(QPDFObjectHandle& page, const QPDFObjectHandle& form, const std::string& formName)
{
    // The copy is shallow, so its /XObject is still the original dictionary and needs its own copy
    // below. Adding the form to the original would show on pages that share it, and restore would
    // not undo it.
    QPDFObjectHandle resources = inheritedResources(page).shallowCopy();
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (xobjects.isNull())
        xobjects = QPDFObjectHandle::newDictionary();
    else if (xobjects.isDictionary())
        xobjects = xobjects.shallowCopy();
    else
        throw std::runtime_error("page XObjects are not a dictionary");
    const std::string name = freeFormName(xobjects, formName);
    xobjects.replaceKey(name, form);
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    return name;
}

std::vector<QPDFObjectHandle> contentStreamsOf(QPDFObjectHandle& page)
{
    std::vector<QPDFObjectHandle> streams;
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray())
        streams = contents.getArrayAsVector();
    else if (!contents.isNull())
        streams.push_back(contents);
    // PDF streams are always indirect objects, so a direct entry cannot be one and must not reach
    // the new contents array.
    for (const QPDFObjectHandle& stream : streams)
        if (!stream.isIndirect())
            throw std::runtime_error("unexpected page content stream");
    return streams;
}

// The page's annotations without the stamp: the first page held it last in a fresh array, so an /Annots
// that is not an array counts as none there and fails elsewhere.
std::vector<QPDFObjectHandle> annotationsOf(QPDFObjectHandle& page, bool firstPage)
{
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (annots.isArray())
        return annots.getArrayAsVector();
    if (annots.isNull() || firstPage)
        return {};
    throw std::runtime_error("page annotations are not an array");
}

QPDFObjectHandle keptStream(QPDF& pdf, std::vector<QPDFObjectHandle>& kept, std::size_t index)
{
    // The index is the page's. A stream is added to the document only the first time a page needs
    // it; later stamps get the same one back and overwrite its content.
    if (kept.size() <= index)
        kept.resize(index + 1);
    if (!kept[index].isStream())
        kept[index] = QPDFObjectHandle::newStream(&pdf);
    return kept[index];
}

void setContent(QPDFObjectHandle stream, const std::string& content)
{
    stream.replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

} // namespace

PagesWithStampForm::PagesWithStampForm(QPDF& pdf, KeptStampObjects& kept, const std::vector<std::string>& matrices,
                                       const std::string& formName)
{
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    // Both argument checks come before the first page is changed, so they have nothing to restore.
    if (matrices.size() != pages.size())
        throw std::invalid_argument("one stamp matrix per page needed");
    if (formName.size() < 2 || formName.front() != '/')
        throw std::invalid_argument("invalid stamp form name");
    m_saved.reserve(pages.size());
    try {
        for (std::size_t index = 0; index < pages.size(); ++index) {
            QPDFObjectHandle page = pages[index];
            // Saved before the page's first change, so that restore also covers a page that fails
            // half-way. Pages after it are not in the list and have not been touched.
            m_saved.push_back(SavedPage{page, presentEntry(page, "/Resources"), presentEntry(page, "/Contents"),
                                        presentEntry(page, "/Annots")});
            const std::vector<QPDFObjectHandle> annotations = annotationsOf(page, index == 0);
            const std::string name = addFormToResources(page, kept.form.appearance, formName);

            QPDFObjectHandle opening = keptStream(pdf, kept.openings, index);
            setContent(opening, "q\n");
            QPDFObjectHandle drawing = keptStream(pdf, kept.drawings, index);
            // The leading Q closes the q of the opening stream, so the form is placed from the
            // page's initial graphics state and not from what its content left set. The name can
            // differ between pages, which is one reason for a drawing stream per page.
            setContent(drawing, "Q\nq\n" + matrices[index] + " cm\n" + name + " Do\nQ\n");
            // Own streams A and B become opening, A, B, drawing; a page without contents gets just
            // the opening and the drawing.
            std::vector<QPDFObjectHandle> contents{opening};
            const std::vector<QPDFObjectHandle> own = contentStreamsOf(page);
            contents.insert(contents.end(), own.begin(), own.end());
            contents.push_back(drawing);
            page.replaceKey("/Contents", QPDFObjectHandle::newArray(contents));

            if (annotations.empty())
                page.removeKey("/Annots");
            else
                page.replaceKey("/Annots", QPDFObjectHandle::newArray(annotations));
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the pages changed
        // so far are restored here.
        restore();
        throw;
    }
}

PagesWithStampForm::~PagesWithStampForm() { restore(); }

void PagesWithStampForm::restore() noexcept
{
    // Each page has its own try, so a failure on one does not keep the others from being restored.
    // Clearing the list makes a second call do nothing.
    for (SavedPage& saved : m_saved) {
        try {
            putEntry(saved.page, "/Resources", saved.resources);
            putEntry(saved.page, "/Contents", saved.contents);
            putEntry(saved.page, "/Annots", saved.annots);
        } catch (...) {
            // Only an allocation can fail here; the page keeps what it has.
        }
    }
    m_saved.clear();
}

} // namespace folioforge
