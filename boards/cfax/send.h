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
#include "cfax/board_toolset.h"

namespace faxgate::boards::cfax {

// Exit statuses: the gateway's codes.
inline constexpr int kSendOk = faxgate::cfax::kSendOk;
// Also a remote that hung up part-way or is no fax machine.
inline constexpr int kSendNoAnswer = faxgate::cfax::kSendNoAnswer;
inline constexpr int kSendBusy = faxgate::cfax::kSendBusy;
inline constexpr int kSendNoDialTone = faxgate::cfax::kSendNoDialTone;   // also: no usable line
inline constexpr int kSendInvalidJob = faxgate::cfax::kSendBadFileName;  // no job, a bad page
inline constexpr int kSendAborted = faxgate::cfax::kSendAborted;         // broke off on this side
// A dial string without a digit: nothing to dial, and no later attempt
// can change that (the gateway rejects the fax as an unknown error).
inline constexpr int kSendNoNumber = 11;

// The board's code for how a call ended. Every failure that may clear by
// itself is one the gateway tries again (1, 6 or 7).
int SendCodeOf(CallOutcome outcome);

int SendMain(std::span<char* const> args);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_SEND_H_
