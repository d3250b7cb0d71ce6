#include "cfax/gateway_pass.h"

#include <cstdio>
#include <ctime>

#include "cfax/board_toolset.h"
#include "cfax/fax_job.h"
#include "cfax/inbound_routing.h"
#include "cfax/send_results.h"
#include "dos/clock.h"
#include "dos/fileops.h"
#include "dos/platform.h"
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

namespace faxgate::cfax {

namespace {

constexpr const char kVersion[] = "Version 2.3";
constexpr const char kTag[] = "MAILHUB";
constexpr const char kEdition[] = " ";
constexpr const char kServiceName[] = "FAX";

// Works on one due item: prepare, send, record. The item is changed in place.
void WorkOnItem(PassContext* pass, ListItem* item) {
  FormatNow(&pass->date_text, kTimeStyleCover);
  int pages = 0;
  std::string job;
  std::string console;
  int rc = PrepareFaxJob(*pass, *item, &pages, &job);
  if (rc != 0) {
    RecordJobError(*pass, item, rc, job, &console);
  } else {
    ShowMessage("Sending mail when line is clear");
    std::time_t start = dos::Now();
    int result = SendFax(job, *item);
    std::time_t end = dos::Now();
    RecordSendResult(*pass, item, result, pages, static_cast<int>(end - start), &console);
  }
  ShowMessage(console);
}

// The outbound list: every item is written to the replacement list, the due
// ones changed; a list that cannot be rewritten is kept as it was.
void RewriteOutList(PassContext* pass) {
  dos::StreamPtr list = OpenList(kOutList);
  if (!list) return;  // left unchanged
  const std::string tmp = std::string(kOutList) + ".TMP";
  dos::StreamPtr replacement = OpenNewList(kOutList);
  // Each write is flushed at once: a list the disk does not take must be
  // found out before the next fax goes, not when the list is closed.
  if (replacement && replacement->Flush() != 0) {
    CloseList(std::move(replacement));
    dos::DeleteFile(tmp);
  }
  if (!replacement) {
    list->Close();
    ReportToAdmin("OUTLIST cannot be rewritten: no fax sent in this run");
    return;
  }
  pass->pass_start = static_cast<int32_t>(dos::Now());
  bool written = true;
  ListItem item;
  while (ReadList(*list, &item) == 0) {
    bool work = IsOwnService(item, pass->fax_services) && IsDue(item) &&
                item.status() == kStatusPending && item.attempts_left() > 0;
    if (work) WorkOnItem(pass, &item);
    if (WriteList(*replacement, item) != 0 || replacement->Flush() != 0) {
      written = false;
      break;
    }
  }
  list->Close();
  if (CloseList(std::move(replacement)) != 0) written = false;
  if (!written) {
    // A fax sent in this run may go again on the next: the lesser harm
    // than losing the items after the one that could not be written.
    dos::DeleteFile(tmp);
    ReportToAdmin("OUTLIST write failed: old OUTLIST kept, no more faxes sent");
    return;
  }
  if (ReplaceList(kOutList) != 0) {
    ReportToAdmin("OUTLIST could not be replaced: old OUTLIST kept");
  }
}

}  // namespace

void ReportToAdmin(std::string_view text) {
  ShowMessage(text);
  LogToAdmin(kServiceName, text);
}

bool IsOwnService(const ListItem& item, const std::vector<std::string>& services) {
  const std::string service = item.service();
  for (const std::string& s : services) {
    if (EqualsIgnoreCase(service, s)) return true;
  }
  return false;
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
  GetAdministrator(&pass->administrator);
  pass->next_inlist_number = NextItemNumber(kInList);
  ShowMessage("Waiting for incoming");
  faxinroute(pass);
  const int listed = ListServices(&pass->fax_services, kClassFax);
  if (Result fault = SetupFault(); !fault) return fault.ExitStatus();
  if (listed == -1) return kExitNoFaxService;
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
  if (DebugOn()) std::printf("Debug enabled\n");
  if (VerboseOn()) std::printf("Verbose enabled\n");
  ShowUnknownSwitches(unknown);
  PassContext pass;
  int status = RunPass(&pass);
  if (status != kExitDone) return status;
  ShowMessage("End execution");
  return kExitDone;
}

}  // namespace faxgate::cfax
