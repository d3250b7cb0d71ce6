// What one run of the GammaLink pass holds from start to end.
#ifndef FAXGATE_GAMMALINK_PASS_CONTEXT_H_
#define FAXGATE_GAMMALINK_PASS_CONTEXT_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "pass/pass_state.h"

namespace faxgate::gammalink {

// The user under which all jobs are given to the board and its queues read.
inline constexpr const char kBoardUser[] = "PALLEX";

struct PassContext : pass::PassState {
  // Switches (the debug and verbose switches live in lib/console.h, and
  // keep_child_output in the child runner's settings).
  bool quality = false;           // /q
  bool board_retries = false;     // /r
  bool own_receive_only = false;  // /s
  bool keep_tiff_pages = false;   // /t

  std::string board_user = kBoardUser;
  std::time_t now = 0;  // taken again for every item and every status check
  std::string gateway_root;  // "C:\KVS": put in front of names handed to the board
  std::string incoming_fax_to;
};

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_PASS_CONTEXT_H_
