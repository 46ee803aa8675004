/*
 * Looks a command-line program up on the search path, runs it while the caller waits, and gathers
 * its exit code and both output streams.
 */
#include "support/outside_tool.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace dorvalink::test {

ToolResult runTool(const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing: run ./dev setup";
        return {};
    }
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120'000);
    // A crash leaves no meaningful exit code, so -1 stands for it.
    return ToolResult{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                      process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace dorvalink::test
