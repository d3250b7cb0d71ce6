// Handing a due outbound item to the board: its job is assembled, a job
// script in the board's command language is written to SUBMIT.CMD and run,
// and the item becomes submitted, or rejected with a notice for the sender.
#ifndef FAXGATE_GAMMALINK_GCL_SUBMISSION_H_
#define FAXGATE_GAMMALINK_GCL_SUBMISSION_H_

#include <functional>
#include <string>
#include <string_view>

#include "dos/stream.h"
#include "gammalink/pass_context.h"
#include "lib/list_format.h"

namespace faxgate::gammalink {

inline constexpr const char kScriptFile[] = "SUBMIT.CMD";
inline constexpr const char kPatchFile[] = "PATCH.GCL";
// Longest CSID, header text and dial string the board takes.
inline constexpr size_t kMaxBoardText = 21;
inline constexpr int kPriorityStep = 3640;
inline constexpr const char kContactLine[] = "|Please contact your Communications Administrator.";

struct JobParameters {
  int priority = 0;
  std::string csid;
  std::string header;
  std::string page_list;
  std::string user;
  int notify = 0;
  int retry = 0;
  std::string dial;
};

// How WriteScriptLine writes.
enum ScriptLineKind {
  kScriptLine = 1,         // the line
  kScriptChecked = 2,      // the line and the error block that ends with 255
  kScriptErrorLog = 4,     // the lines that set up ERRCODE.LOG (line unused)
};

void WriteScriptLine(dos::Stream& script, std::string_view line, int kind);

// Text from outside made safe for a script line: every control character
// (carriage return and line feed above all) becomes a blank.
std::string ScriptText(std::string_view text);

// Writes SUBMIT.CMD and runs it; 0, or the board status (-1 when the script
// cannot be written). The job's files are deleted when it fails.
int SubmitJob(const JobParameters& job);

// The item ends for good; its notice goes to the trace log as it is and to
// the sender with the contact line.
void Reject(ListItem* item, const std::string& notice);

// Told, just before the job is handed to the board, the state the item takes
// once the board has it; false keeps the job from the board (the item
// stays as it was, pending).
using HandingCheck = std::function<bool(const ListItem& submitted)>;

// Prepares and submits the item, which is updated in place; 0 when the job
// was queued, -1 otherwise.
int SubmitFax(PassContext* pass, ListItem* item, const HandingCheck& before_handing = nullptr);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_GCL_SUBMISSION_H_
