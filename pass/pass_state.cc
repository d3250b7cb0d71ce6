/*
 * Gathers the starting state of a pass; failures of the administrator lookup or the journal load
 * are not returned.
 */
#include "pass/pass_state.h"

#include "lib/setup_store.h"
#include "lib/transit_list.h"

namespace faxgate::pass {

void ReadPassState(PassState* state) {
  state->administrator.clear();
  GetAdministrator(&state->administrator);
  state->next_inlist_number = static_cast<int16_t>(NextItemNumber(kInList));
  state->journal.Load();
}

}  // namespace faxgate::pass
