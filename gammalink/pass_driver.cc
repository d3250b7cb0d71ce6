#include "gammalink/pass_driver.h"

#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/platform.h"
#include "dos/stop_signals.h"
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
#include "lib/switches.h"
#include "lib/transit_list.h"
#include "lib/watchdog.h"
#include "pass/admin_notes.h"
#include "pass/inbound_item.h"
#include "pass/outlist_rewrite.h"
#include "pass/pass_journal.h"
#include "pass/pass_state.h"
#include "lib/strutil.h"

namespace faxgate::gammalink {

namespace {

// An item a stopped pass handed to GCL without noting the answer: the job
// is the board's when a copy holds it (or the copies cannot tell), and the
// item then is submitted; otherwise GCL never queued it and the item is
// submitted again.
void RecoverHanded(PassContext* pass, ListItem* item, const pass::JournalEntry& handed,
                   const FlushOutcome& flushed) {
  const ListItem submitted = pass::ItemOf(handed.part(2));
  QueueRecord record;
  if (FindJobRecord(*pass, submitted.event_number(), &record, flushed) == 0 || !flushed.pending_good ||
      !flushed.sent_good) {
    *item = submitted;
    ShowMessagef(text::kHandedFound, item->item_number(), item->event_number());
  } else {
    *item = pass::ItemOf(handed.part(1));
  }
}

// The work on one item of OUTLIST. A status check may set the item pending
// again: it is then sent again in this same pass, unless the pass is
// stopping. The check itself is made even then: the Sent queue it reads
// was taken out of the board at the start of the pass. The journal holds a
// job before it goes to the board and every outcome before the item is
// written back, so that a stopped pass's work is finished, not done again.
pass::ItemStep WorkOnItem(PassContext* pass, ListItem* item, const FlushOutcome& flushed, bool send) {
  pass->now = dos::Now();
  Debug("Item:%d Service:%s Status:%d\n", item->item_number(), item->service().c_str(), item->status());
  if (!pass::IsPassService(pass->fax_services, item->service())) return pass::ItemStep::kNext;
  const ListItem original = *item;
  std::string consumed;
  if (const pass::JournalEntry* entry = pass->journal.TakeOutcome(original)) {
    if (entry->kind == pass::EntryKind::kDone) {
      *item = pass::ItemOf(entry->part(1));
      ShowMessagef(pass::kOutcomeFromJournal, item->item_number());
      return pass::ItemStep::kNext;
    }
    RecoverHanded(pass, item, *entry, flushed);
    consumed = entry->part(3);
  }
  if (item->status() == kStatusSubmitted) CheckSubmittedFax(pass, item, flushed, &consumed);
  if (send && item->status() == kStatusPending && item->attempts_left() > 0 &&
      pass->now >= item->due_time()) {
    const ListItem before = *item;
    SubmitFax(pass, item, [&](const ListItem& submitted) {
      if (pass->journal
              .Append(pass::EntryKind::kHanded, {pass::ItemBytes(original), pass::ItemBytes(before),
                                                 pass::ItemBytes(submitted), consumed})
              .ok()) {
        return true;
      }
      ShowMessagef(text::kNotHanded, before.item_number());
      return false;
    });
  }
  if (item->bytes != original.bytes &&
      !pass->journal.Append(pass::EntryKind::kDone, {pass::ItemBytes(original), pass::ItemBytes(*item), consumed})
           .ok()) {
    pass::TellAdministrator(FormatText(pass::kOutcomeNotJournaled, item->item_number()));
  }
  return ProgramStartFailed() ? pass::ItemStep::kStopPass : pass::ItemStep::kNext;
}

// The pass's settings from the setup store and the site.
void ReadPassSettings(PassContext* pass) {
  pass::ReadPassState(pass);
  NextMessageNumber("INCOMING");
  pass->incoming_fax_to.clear();
  GetIncomingFaxTo(&pass->incoming_fax_to);
  pass->gateway_root = pass::CurrentGatewayRoot();
}

}  // namespace

int RunPass(PassContext* pass) {
  // SIGTERM lets the pass finish the item on hand and write its lists.
  dos::StopSignalCatcher stop_signals;
  ReadPassSettings(pass);
  if (Result services = pass::ReadFaxServices(&pass->fax_services); !services) return services.ExitStatus();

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
  FlushOutcome flushed = FlushQueues(pass, request);
  if (ProgramStartFailed()) return kExitCannotStart;
  bool replaced = false;
  if (request.outbound) {
    pass::RewriteEnd end =
        outlist.Run([&](ListItem* item, bool send) { return WorkOnItem(pass, item, flushed, send); });
    if (end == pass::RewriteEnd::kStopped) return kExitCannotStart;
    replaced = end == pass::RewriteEnd::kReplaced;
  }
  bool routed = flushed.kept_received.empty();
  if (request.received) routed = RouteReceivedFaxes(pass, inlist.get(), flushed) == 0;
  if (inlist && CloseList(std::move(inlist)) != 0) {
    pass::TellAdministrator(text::kInlistNotWhole);
    routed = false;
  }
  // The lists now hold all that the journal and the kept copies say.
  if (replaced && routed) {
    DropKeptCopies(flushed);
    pass->journal.Clear();
  }
  return ProgramStartFailed() ? kExitCannotStart : 0;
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
  if (DebugOn()) Debug("Debug enabled\n");
  if (VerboseOn()) Verbose("Verbose enabled\n");
  ShowUnknownSwitches(unknown);
  pass.board_user = kBoardUser;

  for (const char* program : {kGclProgram, kFaxcProgram, kFaxwProgram, kGfqflushProgram}) {
    if (Result found = CheckDriver(program); !found) return found.ExitStatus();
  }
  if (Result room = CheckDiskSpace(); !room) return room.ExitStatus();

  if (runner.keep_child_output) ShowLine("Spawned file stdout enabled");
  if (pass.quality) ShowLine("Quality file cleanup enabled");

  if (int status = RunPass(&pass); status != 0) return status;
  ShowMessage(text::kEndExecution);
  return 0;
}

}  // namespace faxgate::gammalink
