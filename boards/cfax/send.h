// CFAXSEND.EXE: the board's send program. Started in the gateway root with
// the absolute path of a job without extension (its pages are <job>.001,
// .002, ...) and the dial string, it sends every page of the job through
// the site's line and ends when the call is over, with the board's result
// code. Each send adds one text line to the send log \CFAX\OUTLOG.CFX
// (nothing of the gateway reads it): date and time, dial string, job,
// "<delivered> of <pages> pages", line seconds, "result <code>" and the
// remote's CSID.
#ifndef FAXGATE_BOARDS_CFAX_SEND_H_
#define FAXGATE_BOARDS_CFAX_SEND_H_

#include <span>

#include "boards/line/fax_line.h"

namespace faxgate::boards::cfax {

// Exit statuses, as the gateway knows them.
inline constexpr int kSendOk = 0;
inline constexpr int kSendNoAnswer = 1;     // also: hung up part-way, not a fax machine
inline constexpr int kSendBusy = 6;
inline constexpr int kSendNoDialTone = 7;   // also: the site's line cannot be used
inline constexpr int kSendInvalidJob = 9;   // no job, a missing or unreadable page
inline constexpr int kSendAborted = 10;     // the call broke off on this side

inline constexpr const char kSendLogPath[] = "\\CFAX\\OUTLOG.CFX";

// The board's code for how a call ended. Every failure that may clear by
// itself is one the gateway tries again (1, 6 or 7).
int SendCodeOf(CallOutcome outcome);

int SendMain(std::span<char* const> args);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_SEND_H_
