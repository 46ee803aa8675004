#pragma once

// PDFs made by the tests, and the qpdf command line to look into what the engine wrote.

#include "common/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dorvalink::test {

struct FixturePage {
    double width = 612;
    double height = 792;
    int rotate = 0;
    QByteArray content = "BT /F1 12 Tf 72 720 Td (page) Tj ET\n";
};

// A small, valid PDF with a classic cross-reference table; each page's content stream is unfiltered.
// `extraStream` (raw bytes with /Filter /FlateDecode, never decoded by anyone) is referenced from page 0's
// resources when given.
QByteArray buildPdf(const QList<FixturePage>& pages, const QByteArray& flateStreamData = {});

// Runs qpdf with the arguments; fails the test (ADD_FAILURE) when qpdf is missing. Returns stdout.
QByteArray runQpdf(const QStringList& arguments, int* exitCode = nullptr);

// qpdf's JSON view (pages and objects) of a PDF.
Json qpdfJson(const QByteArray& pdf, const QString& password = {});

// A one-page PNG of the given size (half-transparent pixels when `translucent`).
QByteArray makePng(int width, int height, bool translucent);

// Whether the file is a full rewrite with one classic cross-reference table: "startxref" points at
// "xref", and there are no object streams, cross-reference streams or encryption.
bool isClassicUnencryptedRewrite(const QByteArray& pdf);

QString corpusPath(const char* name);

} // namespace dorvalink::test
