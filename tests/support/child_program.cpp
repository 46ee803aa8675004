/*
 * Keeps a table of named functions and, when the command line carries the child option, runs the
 * one it names and hands back its exit code.
 */
#include "support/child_program.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace dorvalink::test {
namespace {

constexpr char kChildOption[] = "--dorvalink-child-program=";

std::map<std::string, ChildProgram>& programs()
{
    // Built on first use, because registrations run from initialisers in other files, whose order
    // relative to this one is not fixed.
    static std::map<std::string, ChildProgram> registered;
    return registered;
}

} // namespace

bool registerChildProgram(const char* name, ChildProgram program)
{
    // The first registration of a name stays; a second one returns false.
    return programs().emplace(name, program).second;
}

QStringList childProgramArguments(const char* name)
{
    return {QString::fromLatin1(kChildOption) + QString::fromLatin1(name)};
}

std::optional<int> runChildProgramIfAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kChildOption, std::strlen(kChildOption)) != 0)
            continue;
        const std::string name = argv[i] + std::strlen(kChildOption);
        const auto found = programs().find(name);
        if (found == programs().end()) {
            std::fprintf(stderr, "no child program named %s\n", name.c_str());
            return 2;
        }
        return found->second();
    }
    // No child option was found, so the caller goes on to run its tests.
    return std::nullopt;
}

} // namespace dorvalink::test
