#include "cfax/gateway_pass.h"

#include <ctime>

#include "cfax/board_toolset.h"
#include "cfax/fax_job.h"
#include "cfax/inbound_routing.h"
#include "cfax/pass_messages.h"
#include "cfax/send_results.h"
#include "dos/clock.h"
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

namespace faxgate::cfax {

namespace {

constexpr const char kVersion[] = "Version 2.3";
constexpr const char kTag[] = "MAILHUB";
constexpr const char kEdition[] = " ";

// Works on one due item: prepare, send, record. The item is changed in place.
void WorkOnItem(PassContext* pass, ListItem* item) {
  FormatNow(&pass->date_text, kTimeStyleCover);
  int pages = 0;
  std::string job;
  std::string console;
  dos::ClearLastFailure();
  int rc = PrepareFaxJob(*pass, *item, &pages, &job);
  if (rc != 0) {
    RecordJobError(*pass, item, rc, job, &console);
  } else {
    ShowMessage(text::kSending);
    std::time_t start = dos::Now();
    int result = SendFax(job, *item);
    std::time_t end = dos::Now();
    RecordSendResult(*pass, item, result, pages, static_cast<int>(end - start), &console);
  }
  ShowMessage(console);
  if (rc != 0 && !JobErrorHasReason(rc)) ShowFailureCause();
}

// The outbound list: every item is written to the replacement list, the due
// ones changed; a list that cannot be rewritten is kept as it was.
void RewriteOutList(PassContext* pass) {
  pass::OutlistRewrite outlist(text::kOutlist);
  if (!outlist.Open()) return;  // left unchanged
  pass->pass_start = static_cast<int32_t>(dos::Now());
  outlist.Run([pass](ListItem* item, bool send) {
    bool work = send && IsOwnService(*item, pass->fax_services) && IsDue(*item) &&
                item->status() == kStatusPending && item->attempts_left() > 0;
    if (work) WorkOnItem(pass, item);
    return pass::ItemStep::kNext;
  });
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
  faxinroute(pass);
  if (Result services = pass::ReadFaxServices(&pass->fax_services); !services) return services.ExitStatus();
  RewriteOutList(pass);
  std::string outgoing = "outgoing\\*.*";
  DeleteFiles(&outgoing);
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
