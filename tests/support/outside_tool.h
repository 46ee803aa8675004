#pragma once

// Runs one of the command-line tools the tests look with (qpdf, mutool, …).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dorvalink::test {

struct ToolResult {
    int exitCode = -1;
    QByteArray output; // stdout
    QByteArray errors; // stderr
};

// Runs the tool to its end; fails the test with a clear message when the tool is missing.
ToolResult runTool(const QString& program, const QStringList& arguments);

} // namespace dorvalink::test
