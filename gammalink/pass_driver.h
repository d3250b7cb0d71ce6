// MAILHUB for the GammaLink board: one pass over the board's queues, the
// outbound transit list and the received faxes.
#ifndef FAXGATE_GAMMALINK_PASS_DRIVER_H_
#define FAXGATE_GAMMALINK_PASS_DRIVER_H_

#include <string>

#include "gammalink/pass_context.h"

namespace faxgate::gammalink {

inline constexpr int kExitNoFaxService = 255;

// The whole program: switches, start-up checks, the pass. Returns the exit
// status (fatal conditions end the program on their own).
int RunMailhub(int argc, char** argv);

// The pass itself, after the start-up checks.
int RunPass(PassContext* pass);

// "C:\KVS": the current drive and directory; empty when unreadable.
std::string CurrentGatewayRoot();

// Says something the administrator must know: a console line and a trace
// entry to the administrator with the same text.
void TellAdministrator(const std::string& text);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_PASS_DRIVER_H_
