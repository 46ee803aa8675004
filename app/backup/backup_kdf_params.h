#pragma once

namespace dorvalink::backup {

// Argon2id cost of a backup's key. The app writes with the standard cost; a file's header says what it
// was written with, and the reader takes that.
struct BackupKdfParams {
    int memoryKiB = 65536;
    int iterations = 3;
    int parallelism = 4;

    friend bool operator==(const BackupKdfParams&, const BackupKdfParams&) = default;
};

inline constexpr BackupKdfParams kStandardBackupKdf{65536, 3, 4};

} // namespace dorvalink::backup
