#include "gammalink/pass_driver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/fileops.h"
#include "dos/platform.h"
#include "gammalink/child_runner.h"
#include "gammalink/gcl_submission.h"
#include "gammalink/inbound_routing.h"
#include "gammalink/queue_flush.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/startup_checks.h"
#include "lib/strutil.h"
#include "lib/switches.h"
#include "lib/trace_log.h"
#include "lib/transit_list.h"
#include "lib/watchdog.h"

namespace faxgate::gammalink {

namespace {

constexpr int kFaxClass = 2;
constexpr const char kFaxService[] = "FAX";

// The work on one item of the pass's services.
void WorkOnItem(PassContext* pass, ListItem* item, const FlushOutcome& flushed) {
  if (item->status() == kStatusSubmitted) CheckSubmittedFax(pass, item, flushed);
  // A status check may set the item pending again: it is then sent again
  // in this same pass.
  if (item->status() == kStatusPending && item->attempts_left() > 0 && pass->now >= item->due_time()) {
    SubmitFax(pass, item);
  }
}

// Rewrites OUTLIST item by item. An item that cannot be written to the
// replacement leaves OUTLIST as it was, and nothing more is sent or checked.
void RewriteOutlist(PassContext* pass, dos::StreamPtr in, dos::StreamPtr out, const FlushOutcome& flushed) {
  bool lost = false;
  ListItem item;
  while (ReadList(*in, &item) == 0) {
    pass->now = dos::Now();
    Debug("Item:%d Service:%s Status:%d\n", item.item_number(), item.service().c_str(),
          item.status());
    if (IsInList(pass->fax_services, item.service()) == 0) WorkOnItem(pass, &item, flushed);
    if (WriteList(*out, item) != 0) {
      lost = true;
      break;
    }
  }
  in.reset();
  if (CloseList(std::move(out)) != 0) lost = true;

  if (lost) {
    dos::DeleteFile(std::string(kOutList) + ".TMP");
    TellAdministrator("OUTLIST kept as it was: an item could not be written to its replacement");
    return;
  }
  if (ReplaceList(kOutList) != 0) {
    TellAdministrator("OUTLIST kept as it was: its replacement could not be put in place");
  }
}

}  // namespace

std::string CurrentGatewayRoot() {
  int drive = dos::CurrentDrive();
  std::string dir;
  if (drive < 0 || !dos::CurrentDirectory(drive, &dir)) return std::string();
  std::string root(1, static_cast<char>('A' + drive));
  root += ':';
  if (!dir.empty()) root += "\\" + dir;
  return root;
}

void TellAdministrator(const std::string& text) {
  ShowMessage(text);
  LogToAdmin(kFaxService, text);
}

int RunPass(PassContext* pass) {
  pass->administrator.clear();
  GetAdministrator(&pass->administrator);
  pass->next_inlist_number = static_cast<int16_t>(NextItemNumber(kInList));
  NextMessageNumber("INCOMING");
  pass->incoming_fax_to.clear();
  GetIncomingFaxTo(&pass->incoming_fax_to);
  pass->gateway_root = CurrentGatewayRoot();
  pass->fax_services.clear();
  const int listed = ListServices(&pass->fax_services, kFaxClass);
  if (Result fault = SetupFault(); !fault) return fault.ExitStatus();
  if (listed != 0) return kExitNoFaxService;

  // The Sent, Control Done and Received flushes take what they copy out of
  // the board: each is run only when this pass can deal with its records.
  dos::StreamPtr in = OpenList(kOutList);
  dos::StreamPtr out = in ? OpenNewList(kOutList) : nullptr;
  FlushRequest request;
  request.outbound = in && out;
  if (!request.outbound) {
    TellAdministrator("OUTLIST cannot be opened: outbound faxes wait for a later pass");
  }
  // Received faxes that could not be announced would be lost to the mail
  // side: the board keeps them until INLIST takes items again.
  dos::StreamPtr inlist;
  if (RoutingOf(pass->incoming_fax_to).to_inlist) {
    inlist = OpenInlistForRouting();
    if (!inlist) {
      request.received = false;
      TellAdministrator("INLIST cannot be opened: received faxes stay with the board for a later pass");
    }
  }
  FlushOutcome flushed = FlushQueues(*pass, request);
  if (request.outbound) RewriteOutlist(pass, std::move(in), std::move(out), flushed);
  if (request.received && !flushed.received_stale) RouteReceivedFaxes(pass, inlist.get());
  if (inlist && CloseList(std::move(inlist)) != 0) {
    TellAdministrator("INLIST could not be written whole: check the received faxes in INCOMING");
  }
  return 0;
}

int RunMailhub(int argc, char** argv) {
  if (dos::InitPlatform("MAILHUB") != 0) return 1;
  if (Result started = ArmWatchdogAtStart(); !started) return started.ExitStatus();

  PassContext pass;
  RunnerSettings runner;
  bool short_banner = false;
  bool debug = false;
  bool verbose = false;
  const SwitchRule switches[] = {
      {"/d", &debug},
      {"/v", &verbose},
      {"/g", &runner.keep_child_output},
      {"/q", &pass.quality},
      {"/r", &pass.board_retries},
      {"/b", &short_banner},
      {"/s", &pass.own_receive_only},
      {"/t", &pass.keep_tiff_pages},
  };
  const std::vector<std::string> unknown = ParseSwitches(argc, argv, switches);
  SetDebug(debug);
  SetVerbose(verbose);
  SetRunnerSettings(runner);

  SetNoticeSuppressed(short_banner);
  SetBanner("Version 2.3", "MAILHUB", " ");
  PrintBanner();
  if (DebugOn()) std::printf("Debug enabled\n");
  if (VerboseOn()) std::printf("Verbose enabled\n");
  ShowUnknownSwitches(unknown);
  pass.board_user = kBoardUser;

  for (const char* program : {kGclProgram, kFaxcProgram, kFaxwProgram, kGfqflushProgram}) {
    if (Result found = CheckDriver(program); !found) return found.ExitStatus();
  }
  if (Result room = CheckDiskSpace(); !room) return room.ExitStatus();

  if (runner.keep_child_output) std::printf("Spawned file stdout enabled\n");
  if (pass.quality) std::printf("Quality file cleanup enabled\n");

  if (int status = RunPass(&pass); status != 0) return status;
  ShowMessage("End execution.");
  return 0;
}

}  // namespace faxgate::gammalink
