// Free disk space of the current drive, counted in 64 bits.
#ifndef FAXGATE_DOS_DISKFREE_H_
#define FAXGATE_DOS_DISKFREE_H_

#include <cstdint>
#include <optional>

namespace dos {

// Free bytes available to the program on the file system of the current
// drive's root; 0 when it cannot be read.
uint64_t DiskFreeBytes();

// Test seam: a fixed answer for DiskFreeBytes, or nullopt for the real one.
void SetDiskFreeForTest(std::optional<uint64_t> bytes);

}  // namespace dos

#endif  // FAXGATE_DOS_DISKFREE_H_
