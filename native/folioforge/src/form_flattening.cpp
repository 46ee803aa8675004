/*
 * Turns a document's form fields into plain page content. Missing appearances are generated first,
 * then the widgets on each page are drawn through their appearance streams and dropped from its
 * annotations. The interactive form goes last, since the helper works from it while the pages are
 * processed. A document without one is left untouched.
 */
#include "form_flattening.h"

#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <set>

namespace folioforge {
namespace {

// Reduces the rotation to 0, 90, 180 or 270: -90 gives (-90 + 360) % 360 = 270 and 450 gives 90,
// while 45 or a value that is not a number counts as 0.
int pageRotation(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isNumber() || !std::isfinite(rotate.getNumericValue()))
        return 0;
    const long long degrees = std::llround(rotate.getNumericValue());
    const int normalised = static_cast<int>(((degrees % 360) + 360) % 360);
    return normalised % 90 == 0 ? normalised : 0;
}

// The copy keeps names added for one page out of a dictionary that other pages may share.
QPDFObjectHandle ownDictionary(QPDFObjectHandle value)
{
    return value.isDictionary() ? value.shallowCopy() : QPDFObjectHandle::newDictionary();
}

void flattenPage(QPDF& pdf, QPDFAcroFormDocumentHelper& forms, QPDFPageObjectHelper& page)
{
    auto widgets = forms.getWidgetAnnotationsForPage(page);
    if (widgets.empty())
        return;
    QPDFObjectHandle pageObject = page.getObjectHandle();
    QPDFObjectHandle resources = ownDictionary(page.getAttribute("/Resources", false));
    QPDFObjectHandle xobjects = ownDictionary(resources.getKey("/XObject"));
    resources.replaceKey("/XObject", xobjects);
    pageObject.replaceKey("/Resources", resources);

    const int rotate = pageRotation(page);
    int suffix = 1;
    std::string drawing;
    std::set<QPDFObjGen> flattened;
    for (auto& widget : widgets) {
        // Recorded before the appearance is looked at, so a widget with nothing to draw leaves
        // /Annots as well.
        flattened.insert(widget.getObjectHandle().getObjGen());
        QPDFObjectHandle appearance = widget.getAppearanceStream("/N");
        if (!appearance.isStream())
            continue;
        // The resources hold the same xobjects dictionary that is filled below, so a name given to
        // one widget is taken for the next.
        const std::string name = resources.getUniqueResourceName("/Fxo", suffix);
        const std::string piece = widget.getPageContentForAppearance(name, rotate);
        if (piece.empty())
            continue;
        xobjects.replaceKey(name, appearance);
        drawing += piece;
    }
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    QPDFObjectHandle annots = pageObject.getKey("/Annots");
    if (annots.isArray())
        for (auto& annotation : annots.aitems())
            if (!annotation.isIndirect() || !flattened.count(annotation.getObjGen()))
                kept.appendItem(annotation);
    if (kept.getArrayNItems() > 0)
        pageObject.replaceKey("/Annots", kept);
    else
        pageObject.removeKey("/Annots");
    if (!drawing.empty()) {
        // The q and Q around the page's own content keep a matrix or clip it leaves set from
        // moving or hiding the drawn fields.
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + drawing), false);
    }
}

} // namespace

void flattenFormFields(QPDF& pdf)
{
    QPDFAcroFormDocumentHelper forms(pdf);
    if (!forms.hasAcroForm())
        return;
    forms.generateAppearancesIfNeeded();
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
        flattenPage(pdf, forms, page);
    pdf.getRoot().removeKey("/AcroForm");
}

} // namespace folioforge
