// SHEETOUT.EXE: the board's print program. Started in \CFAX with the
// wildcard path of one received fax's pages (\KVS\OUTTRAY\12.???), it
// prints the page files that match, in the order of their numbers, as one
// PDF: handed to the print command of BOARD.CFG's [print] part (the PDF's
// host path added as its last argument), or, without one, put into
// PRINTED\ under the drive root as <base>.PDF (<base>~<k>.PDF when that
// name is taken). The pages stay where they are: the print-queue tool
// removes them once printed.
#ifndef FAXGATE_BOARDS_CFAX_PRINT_H_
#define FAXGATE_BOARDS_CFAX_PRINT_H_

#include <span>

#include "cfax/board_toolset.h"

namespace faxgate::boards::cfax {

// Exit statuses: 0 printed; anything else is a printer problem to the
// gateway.
inline constexpr int kPrintOk = faxgate::cfax::kPrintOk;
inline constexpr int kPrintNoPages = 2;        // nothing matches the path
inline constexpr int kPrintBadPage = 3;        // a page file that cannot be read
inline constexpr int kPrintCommandFailed = 4;  // the print command failed or cannot be started
inline constexpr int kPrintNotWritten = 5;     // the PDF could not be written
inline constexpr int kPrintSettings = 6;       // BOARD.CFG cannot be read
inline constexpr int kPrintUsage = 8;

int PrintMain(std::span<char* const> args);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_PRINT_H_
