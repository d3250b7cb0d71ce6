// Printing a fax as the board print programs do: its pages as one PDF,
// handed to the site's print command (BOARD.CFG's [print] part; the PDF's
// host path added as its last argument, started without a shell), or,
// without one, kept as \PRINTED\<name>.PDF under the drive root
// (<name>~<k>.PDF when that name is taken) for a person to print.
#ifndef FAXGATE_BOARDS_COMMON_PRINT_PAGES_H_
#define FAXGATE_BOARDS_COMMON_PRINT_PAGES_H_

#include <span>
#include <string>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards {

inline constexpr const char kPrintedFolder[] = "\\PRINTED";

// Result codes.
inline constexpr int kPrintPdfFailed = 1;      // the PDF could not be written
inline constexpr int kPrintCommandFailed = 2;  // the command failed or cannot be started

// Prints the pages of the fax called name (a DOS file name without
// extension). spool is the DOS path where the PDF waits for the command;
// it is deleted after the command.
Result PrintPages(const std::vector<std::string>& command, const std::string& name,
                  std::span<const FaxPage> pages, const std::string& spool);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_COMMON_PRINT_PAGES_H_
