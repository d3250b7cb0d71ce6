// The outcome of an outbound item worked on by the CFAX pass, written into
// the item: status, attempts, due time and the notice for its sender, with a
// console text for the operator and, for every send, a trace-log entry.
#ifndef FAXGATE_CFAX_SEND_RESULTS_H_
#define FAXGATE_CFAX_SEND_RESULTS_H_

#include <string>
#include <string_view>

#include "cfax/gateway_pass.h"
#include "lib/list_format.h"

namespace faxgate::cfax {

// A job that could not be prepared (nothing was sent): the item is rejected.
// *console gets the operator's text; file names the attachment the job
// stopped at.
// True for the job errors whose console line gives their reason; the others
// give only their code ("Unrecognized file conversion error 50").
bool JobErrorHasReason(int error);

void RecordJobError(const PassContext& pass, ListItem* item, int error, std::string_view file,
                    std::string* console);

// The send program's completion word: sent, to be tried again at once
// (no answer, busy, no dial tone, while attempts are left) or rejected.
// Writes the item's notice to the trace log.
void RecordSendResult(const PassContext& pass, ListItem* item, int result, int pages, int seconds,
                      std::string* console);

// The reason text of a send result that has one, else nullptr.
const char* SendFailureReason(int result);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_SEND_RESULTS_H_
