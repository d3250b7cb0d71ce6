// MAILHUB for the GammaLink board: one pass over the board's queues, the
// outbound transit list and the received faxes.
#ifndef FAXGATE_GAMMALINK_PASS_DRIVER_H_
#define FAXGATE_GAMMALINK_PASS_DRIVER_H_

#include "gammalink/pass_context.h"

namespace faxgate::gammalink {

// The whole program: switches, start-up checks, the pass. Returns the exit
// status.
int RunMailhub(int argc, char** argv);

// The pass itself, after the start-up checks: 0, 255 without a FAX-class
// service, or 3 when a board program could not be started (the pass stops
// there and OUTLIST stays as it was).
int RunPass(PassContext* pass);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_PASS_DRIVER_H_
