// MAILHUB for the CFAX board: one run routes the faxes received since the
// last run, then converts, sends and reports every due outbound fax of
// TRANSITLIST\OUTLIST while it waits for the board's send program.
#ifndef FAXGATE_CFAX_GATEWAY_PASS_H_
#define FAXGATE_CFAX_GATEWAY_PASS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/list_format.h"
#include "pass/admin_notes.h"
#include "pass/pass_state.h"

namespace faxgate::cfax {

// What one run keeps while it works.
struct PassContext : pass::PassState {
  int32_t pass_start = 0;                 // taken once, before the first item
  std::string date_text;                  // taken anew for every item worked on
};

// Exit statuses of the pass (start-up checks and setup errors end the
// program with theirs).
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoFaxService = pass::kExitNoFaxService;

// The whole program: start-up, the pass, the closing line; returns the exit
// status.
int MailhubMain(int argc, char** argv);

// The pass itself, after the start-up checks: inbound routing, then the
// outbound list. Returns the exit status.
int RunPass(PassContext* pass);

// True when the item's due_time is at or before now (signed comparison);
// shows both times under /v.
bool IsDue(const ListItem& item);

// True when the item's service is one of the services, ignoring case.
bool IsOwnService(const ListItem& item, const std::vector<std::string>& services);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_GATEWAY_PASS_H_
