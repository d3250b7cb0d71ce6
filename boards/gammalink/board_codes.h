// The board statuses this board gives: the result codes of its calls (the
// codes the gateway turns into reason texts) and the statuses of the
// command-language interpreter's own errors.
#ifndef FAXGATE_BOARDS_GAMMALINK_BOARD_CODES_H_
#define FAXGATE_BOARDS_GAMMALINK_BOARD_CODES_H_

#include "boards/line/fax_line.h"

namespace faxgate::boards::gamma {

// Call results.
inline constexpr int kCallDelivered = 0;
inline constexpr int kCallNoAnswer = 3912;
inline constexpr int kCallBusy = 3931;
inline constexpr int kCallNoDialTone = 3942;
inline constexpr int kCallNotFax = 3220;
inline constexpr int kCallHungUp = 3940;
inline constexpr int kCallFailed = 3914;  // connected, the session broke down

// Interpreter errors: each is the status of the line that failed.
inline constexpr int kGclUnknownCommand = 4001;  // not a command of the language
inline constexpr int kGclBadValue = 4002;        // a command's value is missing or wrong
inline constexpr int kGclFileNotFound = 4003;    // a page list, page or RUN file is missing
inline constexpr int kGclFileUnreadable = 4004;  // a page cannot be read as a fax page or text
inline constexpr int kGclNoPages = 4005;         // DIAL without pages to send
inline constexpr int kGclBadDialString = 4006;   // DIAL with an empty or odd number
inline constexpr int kGclBadNesting = 4007;      // IF without ENDIF, RUN too deep, ...
inline constexpr int kGclStoreFailed = 4008;     // the job could not be put in the queue store
inline constexpr int kGclLogFailed = 4009;       // the LOG file cannot be written

// The result code of a call that ended the way the line says.
int CallResultCode(CallOutcome outcome);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_BOARD_CODES_H_
