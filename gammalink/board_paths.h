// Which paths from the board's records the pass may act on. Paths a queue
// record or a page list names come from outside; each is resolved as a DOS
// path (drive optional, case ignored, "." and ".." resolved) before the pass
// deletes or routes anything by it.
#ifndef FAXGATE_GAMMALINK_BOARD_PATHS_H_
#define FAXGATE_GAMMALINK_BOARD_PATHS_H_

#include <string_view>

namespace faxgate::gammalink {

// True when path names a file directly in OUTGOING\ of the gateway root (the
// current directory), on the current drive.
bool InGatewayOutgoing(std::string_view path);

// True for a board page name: a letter, three digits, "P", three digits and
// ".TIF" (A007P001.TIF), ignoring case.
bool IsBoardPageName(std::string_view name);

// True when path names a board page file in \GAMMA\ or below it, on the
// current drive.
bool IsBoardPageFile(std::string_view path);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_BOARD_PATHS_H_
