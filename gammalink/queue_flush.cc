#include "gammalink/queue_flush.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "dos/clock.h"
#include "dos/fileops.h"
#include "dos/syserror.h"
#include "gammalink/board_errors.h"
#include "gammalink/child_runner.h"
#include "gammalink/gcl_submission.h"
#include "gammalink/pass_messages.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/timetext.h"
#include "lib/trace_log.h"
#include "lib/strutil.h"
#include "pass/admin_notes.h"
#include "pass/item_outcome.h"

namespace faxgate::gammalink {

namespace {

struct FlushRun {
  bool purge;
  bool user_filter;
  int queue;
  const char* file;
  const char* debug;
};

// A copy that ends in part of a record was not made whole: what it holds
// is not the board's whole queue, and the record it cuts names a job or a
// fax that would be taken for gone.
bool WholeRecords(const char* file) {
  const int64_t size = dos::FileLength(file);
  const int64_t cut = size < 0 ? 0 : size % static_cast<int64_t>(kQueueRecordSize);
  if (cut == 0) return true;
  pass::TellAdministrator(FormatText(text::kCutQueueCopy, file, static_cast<int>(cut),
                                     static_cast<int>(kQueueRecordSize)));
  return false;
}

int RunFlush(const PassContext& pass, const FlushRun& run, bool user_filter, bool* good) {
  std::vector<std::string> args;
  if (run.purge) args.push_back("-p1");
  if (user_filter) args.push_back("-u\"" + pass.board_user + "\"");
  args.push_back(std::to_string(run.queue));
  args.push_back(run.file);
  int status = RunProgram(kGfqflushProgram, args);
  if (ProgramStartFailed()) return status;
  Debug(run.debug, status);
  *good = status == 0 && FileExists(run.file) && WholeRecords(run.file);
  return status;
}

// Looks for the job in one copy.
bool SearchQueue(const PassContext& pass, const std::string& file, const char* name, int event,
                 QueueRecord* record, std::string* raw) {
  Debug("Searching %s for event %d\n", name, event);
  dos::StreamPtr queue = dos::Stream::Open(file, "rb");
  if (!queue) return false;
  for (int n = 1;; ++n) {
    *record = QueueRecord();
    dos::SetLastError(0);
    size_t got = queue->Read(record->bytes.data(), record->bytes.size());
    if (got != record->bytes.size()) {
      const int error = dos::LastError();
      Debug("  fread returns %d -- errno %d: %s\n", static_cast<int>(got), error, dos::ErrorText(error).c_str());
      return false;
    }
    Debug("%s Record %d contains event %d, user %s\n", name, n, record->notify_number(),
          record->user().c_str());
    if (record->notify_number() != event || record->user() != pass.board_user) continue;
    const std::string bytes(reinterpret_cast<const char*>(record->bytes.data()), record->bytes.size());
    if (pass.journal.Consumed(bytes)) continue;
    if (raw) *raw = bytes;
    return true;
  }
}

// The first free name "SENT.001", "SENT.002", ... for a kept copy.
std::string KeptName(const char* stem) {
  for (int n = 1; n <= 999; ++n) {
    std::string name = FormatText("%s.%03d", stem, n);
    if (!FileExists(name)) return name;
  }
  return std::string();
}

// The copies earlier passes kept, as the journal names them, and this
// pass's predecessor's copy when that pass flushed and never finished: it
// is kept too, before anything can overwrite it. False when a copy that
// must be kept could not be.
bool KeepCopies(PassContext* pass, FlushOutcome* outcome) {
  bool flushed_before = false;
  for (const pass::JournalEntry& e : pass->journal.entries()) {
    if (e.kind == pass::EntryKind::kFlushed) flushed_before = true;
    if (e.kind != pass::EntryKind::kKept || !FileExists(e.part(1))) continue;
    (e.part(0) == "SENT" ? outcome->kept_sent : outcome->kept_received).push_back(e.part(1));
  }
  if (!flushed_before) return true;
  bool all = true;
  for (auto [file, stem, list] : {std::tuple{kSentQueueFile, "SENT", &outcome->kept_sent},
                                  std::tuple{kReceivedQueueFile, "RECV", &outcome->kept_received}}) {
    if (!FileExists(file)) continue;
    const std::string kept = KeptName(stem);
    if (kept.empty() || !pass->journal.Append(pass::EntryKind::kKept, {stem, kept}).ok() ||
        dos::RenameFile(file, kept) != 0) {
      pass::TellAdministrator(FormatText(text::kCopyNotKept, file));
      all = false;
      continue;
    }
    list->push_back(kept);
  }
  return all;
}

}  // namespace

void DropKeptCopies(const FlushOutcome& flushed) {
  for (const auto* list : {&flushed.kept_sent, &flushed.kept_received}) {
    for (const std::string& file : *list) dos::DeleteFile(file);
  }
}

FlushOutcome FlushQueues(PassContext* pass_in, FlushRequest request) {
  const PassContext& pass = *pass_in;
  FlushOutcome outcome;
  // A copy that could not be kept must not be deleted or overwritten: its
  // queues are not flushed in this pass.
  if (!KeepCopies(pass_in, &outcome)) {
    request.outbound = false;
    request.received = false;
  }
  // Stale copies must never be read as this pass's. One that stays could
  // not be told from a new copy, and the Sent flush purges what it copies:
  // its queue is left to the board for a later pass.
  struct Copy {
    const char* file;
    const char* queue;
    bool* stale;
  };
  const Copy copies[] = {
      {kPendingQueueFile, "Pend", &outcome.pending_stale},
      {kSentQueueFile, "Sent", &outcome.sent_stale},
      {kReceivedQueueFile, "Receive", &outcome.received_stale},
  };
  for (const Copy& copy : copies) {
    if (FileExists(copy.file) && dos::DeleteFile(copy.file) != 0) {
      ShowMessage("QFLUSH/GCLLOG deletion error - possible sync problems!!\n");
      *copy.stale = true;
      ShowMessagef("%s of an earlier pass cannot be deleted: the %s queue is neither flushed nor read in this pass",
                   copy.file, copy.queue);
    }
  }
  static const FlushRun kRuns[] = {
      {false, true, kQueuePending, kPendingQueueFile, "Pend queue flushed -- return status %d\n"},
      {true, true, kQueueSent, kSentQueueFile, "Sent queue flushed -- return status %d\n"},
      {true, true, kQueueControlDone, kControlDoneQueueFile, "Control Done queue flushed -- return status %d\n"},
      {true, false, kQueueReceived, kReceivedQueueFile, "Receive queue flushed -- return status %d\n"},
  };
  bool control_done_good = false;
  // The purging flushes take records out of the board that only their copies
  // hold then: the journal says so first, so that a pass stopping before
  // the lists hold their outcomes leaves the copies to the next pass.
  if ((request.outbound || request.received) && !pass_in->journal.Append(pass::EntryKind::kFlushed, {}).ok()) {
    pass::TellAdministrator(text::kFlushNotJournaled);
    if (request.outbound) outcome.last_status = RunFlush(pass, kRuns[0], true, &outcome.pending_good);
    return outcome;
  }
  // A flush that could not be started ends the pass: nothing more is run.
  if (request.outbound) {
    if (!outcome.pending_stale) outcome.last_status = RunFlush(pass, kRuns[0], true, &outcome.pending_good);
    if (!outcome.sent_stale && !ProgramStartFailed()) {
      outcome.last_status = RunFlush(pass, kRuns[1], true, &outcome.sent_good);
    }
    if (!ProgramStartFailed()) outcome.last_status = RunFlush(pass, kRuns[2], true, &control_done_good);
  }
  if (ProgramStartFailed()) return outcome;
  if (request.received && !outcome.received_stale) {
    outcome.last_status = RunFlush(pass, kRuns[3], pass.own_receive_only, &outcome.received_good);
  }
  return outcome;
}

int ReadQueueRecord(dos::Stream& queue, QueueRecord* record) {
  *record = QueueRecord();
  return queue.Read(record->bytes.data(), record->bytes.size()) == record->bytes.size() ? 0 : -1;
}

int FindJobRecord(const PassContext& pass, int event, QueueRecord* record, const FlushOutcome& flushed,
                  std::string* raw) {
  std::vector<std::string> sent;
  if (!flushed.sent_stale) sent.push_back(kSentQueueFile);
  sent.insert(sent.end(), flushed.kept_sent.rbegin(), flushed.kept_sent.rend());
  for (const std::string& file : sent) {
    if (SearchQueue(pass, file, "SENTQ", event, record, raw)) {
      record->set_queue_number(kQueueSent);
      return 0;
    }
  }
  if (!flushed.pending_stale && SearchQueue(pass, kPendingQueueFile, "PENDQ", event, record, nullptr)) {
    record->set_queue_number(kQueuePending);
    return 0;
  }
  return -1;
}

int CheckSubmittedFax(PassContext* pass, ListItem* item, const FlushOutcome& flushed, std::string* consumed) {
  pass->now = dos::Now();
  const int event = item->event_number();
  QueueRecord record;
  std::string raw;
  if (FindJobRecord(*pass, event, &record, flushed, &raw) != 0) {
    Debug("Cannot find record of event %d\n", event);
    if (!flushed.pending_good || !flushed.sent_good) {
      // The board may still hold the job: look again next pass.
      const char* which = !flushed.pending_good && !flushed.sent_good ? "Pend and Sent"
                          : !flushed.pending_good                   ? "Pend"
                                                                    : "Sent";
      ShowMessagef("Event %d kept as submitted: the %s queue flush failed", event, which);
      return -1;
    }
    Reject(item, text::kDeletedByAdministrator);
    return -1;
  }

  std::string date;
  FormatNow(&date, kTimeStyleCover);
  const std::string sender = item->sender();
  const std::string recipient = item->recipient();
  const std::string number = item->fax_number();
  const int result = record.result_code();

  if (record.queue_number() == kQueuePending) {
    ShowMessagef("Waiting in queue from %s to %s at %s - status %d.\n", sender.c_str(), recipient.c_str(),
                 number.c_str(), result);
    item->set_text(kNoticeTextField, FormatText(text::kWaitingNotice, event, date.c_str(), result));
    return 0;
  }

  if (consumed) *consumed = raw;
  CleanupJobFiles(record.job_file());
  int attempts = record.retry_count() != 0
                     ? record.attempts_made()
                     : GetServiceMaxAttempts(item->service()) + 1 - item->attempts_left();
  if (result == 0) {
    const std::string csid = record.remote_csid();
    ShowMessagef("Confirmed from %s to %s at %s.                                \n"
                 "  [CSID %s, %d items sent after %d attempts in %d seconds]\n",
                 sender.c_str(), recipient.c_str(), number.c_str(), csid.c_str(), record.pages_sent(), attempts,
                 record.duration());
    pass::MarkSent(item, FormatText(text::kConfirmedNotice, csid.c_str(), date.c_str(), record.pages_sent(),
                                    attempts, record.duration()));
    return 0;
  }

  std::string reason = BoardErrorText(result);
  ShowMessagef("Error in fax from %s to %s at %s.\n   Reason: %s.\n", sender.c_str(), recipient.c_str(),
               number.c_str(), reason.c_str());
  pass::MarkRetried(item, static_cast<int32_t>(pass->now), FormatText(text::kFailedNotice, date.c_str(), reason.c_str()));
  return 0;
}

}  // namespace faxgate::gammalink
