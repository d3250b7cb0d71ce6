// The sending side of a T.30 fax call run by spandsp's T.30 engine over a
// Class 1 fax modem: the engine decides, the modem's AT+F commands carry
// it out (+FTH/+FRH for the V.21 frames, +FTM at the modulation the engine
// trains at for TCF and pages, +FTS for the pauses between them).
//
// Pages go without ECM: under Class 1 the error-correcting frames would be
// ours to build bit by bit, and a clean line delivers the same pixels
// without it.
#ifndef FAXGATE_BOARDS_LINE_CLASS1_FAX_H_
#define FAXGATE_BOARDS_LINE_CLASS1_FAX_H_

#include "boards/line/class1_modem.h"
#include "boards/line/t30_session.h"
#include "lib/result.h"

namespace faxgate::boards {

// The modulations a modem offers (its answer to AT+FTM=?), as the fastest
// modem T.30 may use; false when it offers none T.30 knows.
bool FastestModemOf(const std::vector<std::string>& ftm_answer, ModemKind* fastest);

// Sends setup.send_file to the fax machine the modem is connected to; the
// modem has answered the dial command with CONNECT and is receiving the
// machine's first frames. max_seconds of wall time cut a stalled call.
// *end gets what this end saw; *seconds the time the call took.
Result SendByClass1(Class1Modem* modem, const FaxTerminalSetup& setup, int max_seconds, FaxTerminalEnd* end,
                    int* seconds);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_CLASS1_FAX_H_
