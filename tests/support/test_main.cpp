// Entry point of every test program: an offscreen Qt application, then GoogleTest (or the child program a
// test started this binary for).
#include "support/child_program.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (const std::optional<int> childExit = dorvalink::test::runChildProgramIfAsked(argc, argv))
        return *childExit;
    return RUN_ALL_TESTS();
}
