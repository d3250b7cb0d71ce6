// The lines behind FaxLine, for OpenSiteLine and for tests that want one
// kind whatever BOARD.CFG says.
#ifndef FAXGATE_BOARDS_LINE_LINES_H_
#define FAXGATE_BOARDS_LINE_LINES_H_

#include <memory>
#include <string>

#include "boards/line/board_settings.h"
#include "boards/line/fax_line.h"

namespace faxgate::boards {

// The time a call may take: 5 minutes to set up and 10 a page (line time on
// the simulated line, wall time on the modem), after which it is cut as
// failed, so that a session or a modem that stalls never hangs a board.
constexpr int CallSecondsAllowed(int pages) { return 300 + 600 * pages; }

// Outcomes straight from the [line] rules: no fax session, every page the
// remote takes arrives as it was sent, seconds per page as the rule says.
std::unique_ptr<FaxLine> MakeRulesLine(const std::string& drive_root, const BoardSettings& settings);

// A T.30 session through spandsp with a simulated remote fax machine on a
// simulated telephone line (t30_line.cc).
std::unique_ptr<FaxLine> MakeSimulatedLine(const std::string& drive_root, const BoardSettings& settings);

// Calls through the Class 1 fax modem on settings.modem_device
// (modem_line.cc); it sends only.
std::unique_ptr<FaxLine> MakeModemLine(const BoardSettings& settings);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_LINES_H_
