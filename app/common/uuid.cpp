/*
 * Hands out ids from one process-wide generator when it is set, and from QUuid otherwise.
 */
#include "common/uuid.h"

#include <QUuid>

namespace dorvalink {
namespace {

UuidGenerator& installedGenerator()
{
    // Created empty on first use; an empty function tests false, which selects the QUuid default.
    static UuidGenerator generator;
    return generator;
}

} // namespace

QString newUuidV4()
{
    if (const auto& generator = installedGenerator())
        return generator();
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void setUuidGenerator(UuidGenerator generator) { installedGenerator() = std::move(generator); }

ScopedUuidGenerator::ScopedUuidGenerator(UuidGenerator generator) { setUuidGenerator(std::move(generator)); }
// Goes back to the default, not to a generator installed earlier.
ScopedUuidGenerator::~ScopedUuidGenerator() { setUuidGenerator({}); }

} // namespace dorvalink
