#include "cfax/gateway_pass.h"

#include <cstdlib>
#include <ctime>

#include "cfax/board_toolset.h"
#include "cfax/fax_job.h"
#include "cfax/inbound_routing.h"
#include "cfax/pass_messages.h"
#include "cfax/send_results.h"
#include "dos/clock.h"
#include "dos/faults.h"
#include "dos/last_failure.h"
#include "dos/platform.h"
#include "dos/stop_signals.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/setup_format.h"
#include "lib/setup_store.h"
#include "lib/startup_checks.h"
#include "lib/strutil.h"
#include "lib/switches.h"
#include "lib/timetext.h"
#include "lib/trace_log.h"
#include "lib/transit_list.h"
#include "lib/watchdog.h"
#include "pass/admin_notes.h"
#include "pass/outlist_rewrite.h"
#include "pass/pass_journal.h"

namespace faxgate::cfax {

namespace {

constexpr const char kVersion[] = "Version 2.3";
constexpr const char kTag[] = "MAILHUB";
constexpr const char kEdition[] = " ";

// A crashed pass's outcome for the item, when it learnt one: true when the
// item holds it now (the board's answer recorded as then). One the pass
// handed to CFAXSEND and never heard back from may have been sent while the
// pass was stopped: it is sent again, the one case in which a fax can go
// twice.
bool TakeJournalOutcome(PassContext* pass, ListItem* item) {
  const pass::JournalEntry* entry = pass->journal.TakeOutcome(*item);
  if (!entry) return false;
  if (entry->kind == pass::EntryKind::kSent) {
    pass->date_text = entry->part(4);
    std::string console;
    RecordSendResult(*pass, item, std::atoi(entry->part(1).c_str()), std::atoi(entry->part(2).c_str()),
                     std::atoi(entry->part(3).c_str()), &console);
    ShowMessagef(pass::kOutcomeFromJournal, item->item_number());
    ShowMessage(console);
    return true;
  }
  pass::TellAdministrator(FormatText(text::kSendUnanswered, item->item_number()));
  return false;
}

// Works on one due item: prepare, send, record. The item is changed in place.
// The journal holds the send before CFAXSEND starts and its result before
// the item is written back; without the first the fax does not go.
void WorkOnItem(PassContext* pass, ListItem* item) {
  if (TakeJournalOutcome(pass, item)) return;
  const ListItem original = *item;
  FormatNow(&pass->date_text, kTimeStyleCover);
  int pages = 0;
  std::string job;
  std::string console;
  dos::ClearDiskFaults();
  dos::ClearLastFailure();
  int rc = PrepareFaxJob(*pass, *item, &pages, &job);
  if (rc != 0 && dos::DiskFaultSeen()) {
    // A passing fault of the disk is no fault of the message: it waits.
    pass::TellAdministrator(FormatText(pass::kDiskFaultJob, item->item_number()));
  } else if (rc != 0) {
    RecordJobError(*pass, item, rc, job, &console);
  } else if (!pass->journal.Append(pass::EntryKind::kHanded, {pass::ItemBytes(original)}).ok()) {
    console = FormatText(text::kItemNotJournaled, item->item_number());
  } else {
    ShowMessage(text::kSending);
    std::time_t start = dos::Now();
    int result = SendFax(job, *item);
    const int seconds = static_cast<int>(dos::Now() - start);
    // The board's answer goes to the journal before anything else is
    // written: from then on a stopped pass's fax is not sent again.
    if (!pass->journal
             .Append(pass::EntryKind::kSent, {pass::ItemBytes(original), std::to_string(result),
                                              std::to_string(pages), std::to_string(seconds), pass->date_text})
             .ok()) {
      pass::TellAdministrator(FormatText(pass::kOutcomeNotJournaled, item->item_number()));
    }
    RecordSendResult(*pass, item, result, pages, seconds, &console);
  }
  if (console.empty()) return;
  ShowMessage(console);
  if (rc != 0 && !JobErrorHasReason(rc)) ShowFailureCause();
}

// The outbound list: every item is written to the replacement list, the due
// ones changed; a list that cannot be rewritten is kept as it was.
bool RewriteOutList(PassContext* pass) {
  pass::OutlistRewrite outlist(text::kOutlist);
  if (!outlist.Open()) return false;  // left unchanged
  pass->pass_start = static_cast<int32_t>(dos::Now());
  pass::RewriteEnd end = outlist.Run([pass](ListItem* item, bool send) {
    bool work = send && IsOwnService(*item, pass->fax_services) && IsDue(*item) &&
                item->status() == kStatusPending && item->attempts_left() > 0;
    if (work) WorkOnItem(pass, item);
    return pass::ItemStep::kNext;
  });
  return end == pass::RewriteEnd::kReplaced;
}

}  // namespace

bool IsOwnService(const ListItem& item, const std::vector<std::string>& services) {
  return pass::IsPassService(services, item.service());
}

bool IsDue(const ListItem& item) {
  std::time_t now = dos::Now();
  int32_t due = item.due_time();
  if (VerboseOn()) {
    Verbose("Time Now: %s\n", StandardTimeText(now).c_str());
    Verbose("Time Scheduled: %s\n", StandardTimeText(due).c_str());
  }
  return due <= static_cast<int32_t>(now);
}

int RunPass(PassContext* pass) {
  // SIGTERM lets the pass finish the item on hand and write its lists.
  dos::StopSignalCatcher stop_signals;
  pass::ReadPassState(pass);
  ShowMessage(text::kWaitingForIncoming);
  const bool routed = faxinroute(pass) == 0;
  if (Result services = pass::ReadFaxServices(&pass->fax_services); !services) return services.ExitStatus();
  const bool replaced = RewriteOutList(pass);
  std::string outgoing = "outgoing\\*.*";
  DeleteFiles(&outgoing);
  // The lists hold all the journal says only when both parts went through.
  if (routed && replaced) pass->journal.Clear();
  return kExitDone;
}

int MailhubMain(int argc, char** argv) {
  if (dos::InitPlatform(kTag) != 0) return 1;
  if (Result started = ArmWatchdogAtStart(); !started) return started.ExitStatus();
  bool short_banner = false;
  bool debug = false;
  bool verbose = false;
  const SwitchRule switches[] = {{"/d", &debug}, {"/v", &verbose}, {"/b", &short_banner}};
  const std::vector<std::string> unknown = ParseSwitches(argc, argv, switches);
  if (debug) SetDebug(true);
  if (verbose) SetVerbose(true);
  SetNoticeSuppressed(short_banner);
  SetBanner(kVersion, kTag, kEdition);
  PrintBanner();
  for (const char* program : {kSendProgram, kViewProgram, kPrintProgram, kConvertProgram}) {
    if (Result found = CheckDriver(program); !found) return found.ExitStatus();
  }
  if (Result room = CheckDiskSpace(); !room) return room.ExitStatus();
  if (DebugOn()) Debug("Debug enabled\n");
  if (VerboseOn()) Verbose("Verbose enabled\n");
  ShowUnknownSwitches(unknown);
  PassContext pass;
  int status = RunPass(&pass);
  if (status != kExitDone) return status;
  ShowMessage(text::kEndExecution);
  return kExitDone;
}

}  // namespace faxgate::cfax
