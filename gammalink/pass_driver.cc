#include "gammalink/pass_driver.h"

#include <string>

#include "dos/clock.h"
#include "dos/platform.h"
#include "gammalink/child_runner.h"
#include "gammalink/gcl_submission.h"
#include "gammalink/inbound_routing.h"
#include "gammalink/pass_messages.h"
#include "gammalink/queue_flush.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/startup_checks.h"
#include "lib/strutil.h"
#include "lib/transit_list.h"
#include "lib/watchdog.h"
#include "pass/admin_notes.h"
#include "pass/inbound_item.h"
#include "pass/outlist_rewrite.h"

namespace faxgate::gammalink {

namespace {

// The work on one item of OUTLIST. A status check may set the item pending
// again: it is then sent again in this same pass.
pass::ItemStep WorkOnItem(PassContext* pass, ListItem* item, const FlushOutcome& flushed) {
  pass->now = dos::Now();
  Debug("Item:%d Service:%s Status:%d\n", item->item_number(), item->service().c_str(), item->status());
  if (!pass::IsPassService(pass->fax_services, item->service())) return pass::ItemStep::kNext;
  if (item->status() == kStatusSubmitted) CheckSubmittedFax(pass, item, flushed);
  if (item->status() == kStatusPending && item->attempts_left() > 0 && pass->now >= item->due_time()) {
    SubmitFax(pass, item);
  }
  return ProgramStartFailed() ? pass::ItemStep::kStopPass : pass::ItemStep::kNext;
}

// The pass's settings from the setup store and the site.
void ReadPassSettings(PassContext* pass) {
  pass->administrator.clear();
  GetAdministrator(&pass->administrator);
  pass->next_inlist_number = static_cast<int16_t>(NextItemNumber(kInList));
  NextMessageNumber("INCOMING");
  pass->incoming_fax_to.clear();
  GetIncomingFaxTo(&pass->incoming_fax_to);
  pass->gateway_root = pass::CurrentGatewayRoot();
}

void ReadSwitches(int argc, char** argv, PassContext* pass, RunnerSettings* runner, bool* short_banner) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (MatchPrefix(arg, "/d")) SetDebug(true);
    if (MatchPrefix(arg, "/v")) SetVerbose(true);
    if (MatchPrefix(arg, "/g")) runner->keep_child_output = true;
    if (MatchPrefix(arg, "/q")) pass->quality = true;
    if (MatchPrefix(arg, "/r")) pass->board_retries = true;
    if (MatchPrefix(arg, "/b")) *short_banner = true;
    if (MatchPrefix(arg, "/s")) pass->own_receive_only = true;
    if (MatchPrefix(arg, "/t")) pass->keep_tiff_pages = true;
  }
}

}  // namespace

int RunPass(PassContext* pass) {
  ReadPassSettings(pass);
  if (!pass::ReadFaxServices(&pass->fax_services)) return pass::kExitNoFaxService;

  // The Sent, Control Done and Received flushes take what they copy out of
  // the board: each is run only when this pass can deal with its records.
  pass::OutlistRewrite outlist(text::kOutlist);
  FlushRequest request;
  request.outbound = outlist.Open();
  // Received faxes that could not be announced would be lost to the mail
  // side: the board keeps them until INLIST takes items again.
  dos::StreamPtr inlist;
  if (pass::RouteOf(pass->incoming_fax_to).administrator) {
    inlist = pass::OpenInlistForRouting();
    if (!inlist) {
      request.received = false;
      pass::TellAdministrator(text::kInlistNotOpen);
    }
  }
  FlushOutcome flushed = FlushQueues(*pass, request);
  if (ProgramStartFailed()) return kExitCannotStart;
  if (request.outbound) {
    pass::RewriteEnd end = outlist.Run([&](ListItem* item) { return WorkOnItem(pass, item, flushed); });
    if (end == pass::RewriteEnd::kStopped) return kExitCannotStart;
  }
  if (request.received && !flushed.received_stale) RouteReceivedFaxes(pass, inlist.get());
  if (inlist && CloseList(std::move(inlist)) != 0) pass::TellAdministrator(text::kInlistNotWhole);
  return ProgramStartFailed() ? kExitCannotStart : 0;
}

int RunMailhub(int argc, char** argv) {
  if (dos::InitPlatform("MAILHUB") != 0) return 1;
  ArmWatchdog(GetWatchdogMinutes());

  PassContext pass;
  RunnerSettings runner;
  bool short_banner = false;
  SetDebug(false);
  SetVerbose(false);
  ReadSwitches(argc, argv, &pass, &runner, &short_banner);
  SetRunnerSettings(runner);

  SetNoticeSuppressed(short_banner);
  SetBanner("Version 2.3", "MAILHUB", " ");
  PrintBanner();
  if (DebugOn()) Debug("Debug enabled\n");
  if (VerboseOn()) Verbose("Verbose enabled\n");
  pass.board_user = kBoardUser;

  CheckDriver(kGclProgram);
  CheckDriver(kFaxcProgram);
  CheckDriver(kFaxwProgram);
  CheckDriver(kGfqflushProgram);
  CheckDiskSpace();

  if (runner.keep_child_output) ShowLine("Spawned file stdout enabled");
  if (pass.quality) ShowLine("Quality file cleanup enabled");

  int status = RunPass(&pass);
  if (status != 0) return status;
  ShowMessage(text::kEndExecution);
  return 0;
}

}  // namespace faxgate::gammalink
