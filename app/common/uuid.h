#pragma once

#include <QString>

#include <functional>

namespace dorvalink {

// Makes new ids: a random UUID version 4 in lower-case hyphenated form. Tests install a generator of
// their own and restore the default by handing an empty function.
using UuidGenerator = std::function<QString()>;

QString newUuidV4();
void setUuidGenerator(UuidGenerator generator);

// Installs a generator for the lifetime of the object (tests).
class ScopedUuidGenerator {
public:
    explicit ScopedUuidGenerator(UuidGenerator generator);
    ~ScopedUuidGenerator();
    ScopedUuidGenerator(const ScopedUuidGenerator&) = delete;
    ScopedUuidGenerator& operator=(const ScopedUuidGenerator&) = delete;
};

} // namespace dorvalink
