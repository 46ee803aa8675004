#pragma once

#include "support/classic_pdf.h"

// Small PDFs for the PDF layer's tests: hand-laid classic files whose every byte the test controls, and
// engine-like saves made with qpdf.

#include "common/errors.h"
#include "engine/stamp_placement.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>
#include <vector>

namespace dorvalink::test {

// One page of an engine-like save, before the engine's stamp is added.
struct FixturePage {
    enum class Contents { single, array, none };
    std::string mediaBox = "[0 0 200 100]";
    int rotate = 0;            // written only when not 0
    Contents contents = Contents::single;
    bool ownResources = true;  // otherwise the page inherits the tree's resources
    std::vector<std::string> takenXObjectNames; // names already in the page's /XObject resources
};

struct EngineSaveOptions {
    std::vector<FixturePage> pages{FixturePage{}};
    double stampWidth = 40;
    double stampHeight = 20;
    // Put the pages under an intermediate /Pages node that carries /Resources and /MediaBox for them.
    bool nestedTree = false;
};

// What the engine saves after adding its one image stamp to page 0: an uncompressed rewrite with a classic
// cross-reference table, no object streams, the stamp last in page 0's /Annots. Each page draws a black
// 20-point square at 80, 40; the stamp's appearance draws a red image over its whole box.
QByteArray engineSaveWithStamp(const EngineSaveOptions& options = {});

// Runs `qpdf --check` on the bytes; returns its output when the check is not clean, empty when it is.
QString qpdfCheckProblems(const QByteArray& pdf);

// Renders one page with Qt PDF at `scale` pixels per point, annotations included, on white.
QImage renderPdfPage(const QByteArray& pdf, int page, double scale);

// The message of the format error `run` raises, or "(no error)".
template <typename Run>
QString formatErrorMessage(Run&& run)
{
    try {
        run();
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace dorvalink::test
