// FAXP.EXE: prints a fax of the print queue.
//
//   FAXP [-gN] [-mN] [other switches] first-page-file
//
// The page file names its whole fax (a name ending in P001 stands for it and
// its P002, P003, ... files). The pages become one PDF, each page at its
// own resolution, handed to the print command of the [print] part of the
// site's BOARD.CFG (the PDF's path added as its last argument, started
// without a shell). Without a print command the PDF is kept as
// \PRINTED\<fax>.PDF under the drive root (<fax>~<k>.PDF when that name is
// taken); so is the PDF of a print command that fails or cannot be
// started, since the print queue drops the fax either way. -g and -m (the
// print driver) are accepted and change nothing; other switches are named
// on the output and otherwise ignored.
//
// Exit status: 0 printed; 1 bad command line; 2 a page cannot be read; 3
// the PDF cannot be written or the print command failed; 4 BOARD.CFG
// cannot be read.
#ifndef FAXGATE_BOARDS_GAMMALINK_FAXP_H_
#define FAXGATE_BOARDS_GAMMALINK_FAXP_H_

#include <span>

namespace faxgate::boards::gamma {

int FaxpMain(std::span<char* const> args);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_FAXP_H_
