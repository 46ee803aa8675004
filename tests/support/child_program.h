#pragma once

// Programs a test starts in a child process of its own test binary (to kill it at a moment it does not
// choose, for example). A child program is no test: the binary runs it instead of its tests when it is
// started with the arguments childProgramArguments() gives, so it never shows in a test run.

#include <QStringList>

#include <optional>

namespace dorvalink::test {

using ChildProgram = int (*)();

// Registers `program` under `name`; meant for a namespace-scope initialiser of the test's file.
bool registerChildProgram(const char* name, ChildProgram program);

// The arguments that start the program `name` in a copy of the running test binary.
QStringList childProgramArguments(const char* name);

// For the test binary's main: the exit code of the child program its arguments name, if they name one.
std::optional<int> runChildProgramIfAsked(int argc, char** argv);

} // namespace dorvalink::test
