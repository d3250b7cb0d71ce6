// What every pass keeps from its start to its end, whichever the board.
#ifndef FAXGATE_PASS_PASS_STATE_H_
#define FAXGATE_PASS_PASS_STATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pass/pass_journal.h"

namespace faxgate::pass {

struct PassState {
  std::string administrator;              // recipient of inbound items
  int16_t next_inlist_number = 1;         // item_number of the next INLIST item
  std::vector<std::string> fax_services;  // the FAX-class services worked on
  PassJournal journal;                    // what a crashed pass left half-done
};

// The administrator, the number of the next INLIST item and the journal an
// earlier pass left, as every pass takes them first.
void ReadPassState(PassState* state);

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_PASS_STATE_H_
