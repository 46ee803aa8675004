#pragma once

// Small PDFs made by code, the outside tools the checks use (qpdf, mutool), and the process-wide engine
// client's handle counts.

#include "support/outside_tool.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dorvalink::test {

struct FixturePage {
    FixturePage(double pageWidth = 612, double pageHeight = 792, int pageRotate = 0)
        : width(pageWidth), height(pageHeight), rotate(pageRotate)
    {
    }

    double width = 612;
    double height = 792;
    int rotate = 0;
    // An image XObject of this many pixels a side drawn on the page (its data is not a real picture).
    std::optional<int> declaredImageSide;
    // A filled-in text field (widget annotation) on the page.
    bool formField = false;
    // The line of text; without it the page is blank.
    bool text = true;
};

// A PDF with one line of text per page, classic cross-reference table.
QByteArray makePdf(const std::vector<FixturePage>& pages);

QString corpusFile(const QString& name);

// What the outside tools see in a PDF written to `path`.
struct PageFacts {
    int rotate = 0;
    double mediaWidth = 0;
    double mediaHeight = 0;
    std::vector<std::pair<int, int>> images; // pixel sizes of the images drawn directly on the page
};
std::vector<PageFacts> inspectPages(const QString& path, const QString& password = {});
// The decoded samples of the images drawn directly on each page, in page order (qpdf decodes them).
std::vector<std::vector<QByteArray>> decodedPageImages(const QString& path);
// The page text mutool extracts, all pages.
QString extractText(const QString& path, const QString& password = {});
// `qpdf --check` passes without errors.
bool qpdfCheckPasses(const QString& path, const QString& password = {});
// `qpdf --show-encryption` output ("File is not encrypted" for none).
QString showEncryption(const QString& path, const QString& password = {});
// Whether the file needs a password to open (`qpdf --requires-password`).
bool requiresPassword(const QString& path);
// "user" or "owner": which of the file's passwords `password` is; empty when it is neither.
QString suppliedPasswordKind(const QString& path, const QString& password);
// How often the uncompressed file draws the stamp form, and how many image XObjects it holds.
int stampDrawCount(const QString& path, const QString& password = {});

// Every object of the PDF at `path` after qpdf's normalisation (decrypted, rewritten in QDF form, so that
// objects are numbered in the order they are reached), as qpdf's JSON, without the trailer's /ID (which
// every save makes anew). Two files with equal results are the same document object for object.
QJsonObject normalisedObjects(const QString& path, const QString& password = {});
// The first place where two normalised documents differ, as a path of keys; empty when they are equal.
QString firstDifference(const QJsonValue& left, const QJsonValue& right, const QString& at = {});

// The engine client's live handles and retained channels: both 0 once every handle has been disposed.
int liveEngineHandles();

} // namespace dorvalink::test
