#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace dorvalink::platform {

// How the free space of a volume is asked: the program (always "df" outside tests) and how long it may
// take before it is killed.
struct DfCommand {
    QString program = QStringLiteral("df");
    std::chrono::milliseconds timeout{3000};
};

// Free bytes of the volume that holds `folder`, read from "df -Pk". A missing program, an error exit or
// output that cannot be read give none; a program that does not end within the time limit is killed and
// the call fails with a StateError.
QCoro::Task<std::optional<std::int64_t>> freeBytesOfVolume(QString folder, DfCommand command = {});

// The available space of the last line of "df -Pk" output (the fourth column, in units of 1,024 bytes),
// in bytes; none when the output has no data line or the column is not a whole number.
std::optional<std::int64_t> parseDfAvailableBytes(const QString& output);

} // namespace dorvalink::platform
