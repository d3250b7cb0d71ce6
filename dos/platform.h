// Start-up of the platform layer, the first thing every program does.
#ifndef FAXGATE_DOS_PLATFORM_H_
#define FAXGATE_DOS_PLATFORM_H_

#include <string_view>

namespace dos {

// Loads the drive table and checks that the working directory lies on a
// configured drive. On failure prints a clear message naming the program on
// the standard error stream and returns -1; the program then ends with a
// non-zero status before any work.
int InitPlatform(std::string_view program);

// The processors this program may run on (those its CPU affinity allows,
// which may be fewer than the machine has); at least 1.
int ProcessorsAvailable();

}  // namespace dos

#endif  // FAXGATE_DOS_PLATFORM_H_
