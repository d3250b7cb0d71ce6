/*
 * Takes one fax item to the board: its pages are assembled, a command script is written and run by
 * the interpreter, and the outcome is recorded in the item. SubmitFax leads, keeping a copy of the
 * item as it came, and SubmitJob writes and runs the script. A disk fault or a refusal by the
 * caller's check puts that copy back, while other conversion or submission errors reject the item.
 * Once a program could not be started, the steps return early without rejecting anything.
 */
#include "gammalink/gcl_submission.h"

#include <algorithm>
#include <string>

#include "dos/faults.h"
#include "gammalink/board_errors.h"
#include "gammalink/child_runner.h"
#include "gammalink/job_assembly.h"
#include "gammalink/pass_messages.h"
#include "gammalink/toolset.h"
#include "dos/last_failure.h"
#include "lib/console.h"
#include "lib/fax_options.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"
#include "lib/timetext.h"
#include "lib/trace_log.h"
#include "pass/admin_notes.h"
#include "pass/item_outcome.h"

namespace faxgate::gammalink {

namespace {

constexpr int kMaxBoardRetries = 50;

std::string Cut(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// A dial string never holds a blank: control characters become blanks
// first, so that they leave the number with the blanks.
std::string DialString(const ListItem& item) {
  std::string prefix;
  GetDialPrefix(&prefix);
  std::string dial = ScriptText(prefix + item.fax_number());
  RemoveBlanks(&dial);
  return dial;
}

}  // namespace

// The contact line goes only into the item's notice text; MarkRejected gets the bare notice.
void Reject(ListItem* item, const std::string& notice) {
  pass::MarkRejected(item, notice);
  item->set_text(kNoticeTextField, notice + kContactLine);
}

// The script holds one command per line, so a line feed inside a recipient's name would end HEADER
// early and start another command. Control characters become blanks, which keeps the length. The
// unsigned copy matters where char is signed: bytes from 0x80 up would otherwise be negative and
// be blanked too.
std::string ScriptText(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return safe;
}

// The kScriptErrorLog kind ignores line and writes a fixed block that deletes the old log and
// opens a new one. The kScriptChecked kind follows the command with a test that ends the script
// with 255 on an error.
void WriteScriptLine(dos::Stream& script, std::string_view line, int kind) {
  if (kind == kScriptErrorLog) {
    script.Printf("  DOS DEL %s\n", kErrorCodeFile);
    script.Printf("  LOG 1 %s\n", kErrorCodeFile);
    script.Write("  IF INQERROR\n    EXIT 254\n  ENDIF\n");
    return;
  }
  script.Write(line);
  if (kind == kScriptChecked) script.Write("  IF INQERROR\n    INQERROR\n     EXIT 255\n  ENDIF\n");
}

// The status starts at -1, so a script that cannot be opened or closed counts as a failed
// submission. On failure the page files are removed here, and the caller need not do it again; on
// success they stay for the board.
int SubmitJob(const JobParameters& job) {
  int status = -1;
  dos::StreamPtr script = dos::Stream::Open(kScriptFile, "wt");
  if (script) {
    // Lines of any length: a long gateway root must not cut the page list.
    auto put = [&](int kind, const char* format, auto... args) {
      WriteScriptLine(*script, FormatText(format, args...), kind);
    };
    put(kScriptLine, "PRIORITY %d\n", job.priority);
    put(kScriptLine, "%s", "STARTTIME 1:00:00 1/1/80\n");
    put(kScriptLine, "CSID %s\n", job.csid.c_str());
    put(kScriptLine, "HEADER 1 %s\n", job.header.c_str());
    put(kScriptLine, "XLIST %d %s\n", 1, job.page_list.c_str());
    put(kScriptLine, "USERID %s\n", job.user.c_str());
    put(kScriptLine, "NOTIFY %d\n", job.notify);
    put(kScriptLine, "RETRY %d\n", job.retry);
    // The log is opened before the patch and DIAL lines, since RunGcl reads the board's status
    // from it when the run fails.
    WriteScriptLine(*script, "", kScriptErrorLog);
    if (FileExists(kPatchFile)) put(kScriptChecked, "RUN %s\n", kPatchFile);
    put(kScriptChecked, "DIAL %s\n", job.dial.c_str());
    put(kScriptLine, "%s", "EXIT\n");
    // A script that lacks lines must not run.
    if (script->Close() == 0) status = RunGcl(kScriptFile);
  }
  if (ProgramStartFailed()) return status;
  Debug("Record submitted -- return status %d\n", status);
  if (status != 0) CleanupJobFiles(job.page_list);
  return status;
}

namespace {

// A job that failed while the disk failed: the item is left as it was,
// pending and not counted as an attempt, for a later pass. True when so.
bool LeftForDiskFault(ListItem* item, const ListItem& before) {
  if (!dos::DiskFaultSeen()) return false;
  *item = before;
  pass::TellAdministrator(FormatText(pass::kDiskFaultJob, before.item_number()));
  return true;
}

}  // namespace

int SubmitFax(PassContext* pass, ListItem* item, const HandingCheck& before_handing) {
  const ListItem before = *item;
  // Cleared for each item: a fault remembered from an earlier one would make LeftForDiskFault put
  // this item back instead of letting it be rejected.
  dos::ClearDiskFaults();
  // A cut number would dial somebody else.
  std::string dial = DialString(*item);
  if (dial.size() > kMaxBoardText) {
    Reject(item, "Fax number too long");
    ShowMessagef("Fax number too long: %s", dial.c_str());
    return -1;
  }

  std::string page_list;
  dos::ClearLastFailure();
  int status = AssembleFaxJob(*pass, *item, &page_list);
  if (ProgramStartFailed()) return -1;
  if (status == kNoFreeFaxNumber) {
    // The item waits, its attempts untouched, for a pass after the board
    // has sent some of the jobs that hold the numbers.
    ShowMessagef("No free page file number in OUTGOING\\: the fax waits for a later pass");
    CleanupJobFiles(page_list);
    return -1;
  }
  if (status != 0) {
    CleanupJobFiles(page_list);
    // Asked before Reject, because a fault of the disk says nothing about the attachment, and the
    // item should get another pass.
    if (LeftForDiskFault(item, before)) return -1;
    Reject(item, "Attached file conversion error " + std::to_string(status));
    ShowMessagef("File conversion error %d\n", status);
    ShowFailureCause();
    return -1;
  }

  FaxOptions options;
  ParseFaxOptions(item->fax_options(), &options);
  JobParameters job;
  job.priority = options.priority * kPriorityStep;
  std::string csid;
  GetServiceFaxNumber(&csid, item->service());
  job.csid = ScriptText(Cut(csid, kMaxBoardText));
  job.header = ScriptText(Cut(item->recipient(), kMaxBoardText));
  job.page_list = page_list;
  job.user = pass->board_user;
  job.notify = item->item_number();
  job.retry = 0;
  if (pass->board_retries) {
    // The board repeats the call itself and the item keeps a single attempt. A service limit of 0
    // still gives RETRY 1, and one of 80 gives 50.
    job.retry = std::clamp(GetServiceMaxAttempts(item->service()), 1, kMaxBoardRetries);
    item->set_attempts_left(1);
  }
  job.dial = dial;
  std::string date;
  FormatNow(&date, kTimeStyleCover);
  // The submitted state is built on a copy, after the attempts are set, so the check sees the item
  // as it will be while the item itself changes only once the board has taken the job.
  ListItem submitted = *item;
  submitted.set_event_number(item->item_number());
  submitted.set_status(kStatusSubmitted);
  submitted.set_text(kNoticeTextField, FormatText(text::kSubmittedNotice, item->item_number(), date.c_str()));
  // The last point at which the job can be withdrawn: nothing has reached the board yet, so
  // restoring the item and deleting its pages undoes everything.
  if (before_handing && !before_handing(submitted)) {
    *item = before;
    CleanupJobFiles(page_list);
    return -1;
  }

  status = SubmitJob(job);
  if (ProgramStartFailed()) return -1;
  if (status != 0 && LeftForDiskFault(item, before)) return -1;
  if (status != 0) {
    std::string reason = BoardErrorText(status);
    Reject(item, "Task submission error at gateway.|  " + reason);
    ShowMessagef("Error while submitting task.\n  %s\n", reason.c_str());
    return -1;
  }
  *item = submitted;
  LogItemNotice(*item);
  ShowMessagef("Submitted event %d to fax process on %s", item->item_number(), date.c_str());
  return 0;
}

}  // namespace faxgate::gammalink
