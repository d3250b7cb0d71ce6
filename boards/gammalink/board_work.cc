/*
 * Carries the board's queue work in both directions. SendDueJobs picks the due Pending jobs, dials
 * each one once and saves the store after each attempt, moving a job to Sent or leaving it Pending
 * with a later attempt time. ReceiveFax takes pages from host files through the line, stores them
 * under a free fax number and adds a Received record. BoardCommandMain reads the arguments and
 * starts one of the two. The queue store is the state they share, and the order of writes matters:
 * an attempt is saved before the next call, and pages are written before their record.
 */
#include "boards/gammalink/board_work.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "boards/gammalink/board_codes.h"
#include "boards/gammalink/job_pages.h"
#include "boards/gammalink/queue_store.h"
#include "boards/line/fax_line.h"
#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/clock.h"
#include "dos/dospath.h"
#include "dos/drives.h"
#include "dos/fileops.h"
#include "dos/resolve.h"
#include "dos/stream.h"
#include "gammalink/toolset.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

// Three digits are what PageName gives a number, so this bounds fax numbers and also the pages of
// one received fax.
constexpr int kMaxFaxNumber = 999;
constexpr uint16_t kMaxField = 65535;

// Record fields are 16 bits wide. A sum of 70000 is stored as 65535, where a plain cast would wrap
// it to 4464; a negative value becomes 0.
uint16_t Clamped(long v) { return static_cast<uint16_t>(std::clamp<long>(v, 0, kMaxField)); }

Result OpenLine(std::unique_ptr<FaxLine>* line) {
  int drive = dos::CurrentDrive();
  if (drive < 0) return Result::Error(-1, "the working directory is on no drive");
  return OpenSiteLine(dos::DriveRoot(drive), line);
}

// The ids of the due Pending jobs in sending order.
std::vector<uint32_t> DueJobs(const QueueStore& store, std::time_t now) {
  std::vector<const QueueRecord*> due;
  for (const QueueRecord& r : store.records) {
    // Both times must have come: the start time asked for and the next attempt, which
    // RecordAttempt moves ahead after a failed call.
    if (r.queue_number() == gammalink::kQueuePending && StartTime(r) <= now && NextAttempt(r) <= now) {
      due.push_back(&r);
    }
  }
  // A higher priority goes first, and among equals the earlier start. Jobs equal in both keep
  // their order in the store, which is why the sort is stable.
  std::stable_sort(due.begin(), due.end(), [](const QueueRecord* a, const QueueRecord* b) {
    if (Priority(*a) != Priority(*b)) return Priority(*a) > Priority(*b);
    return StartTime(*a) < StartTime(*b);
  });
  // Ids are returned and not pointers, because StoreAttempt erases and appends records while the
  // list is being worked through, which would leave pointers dangling.
  std::vector<uint32_t> ids;
  for (const QueueRecord* r : due) ids.push_back(RecordId(*r));
  return ids;
}

struct Attempt {
  int result = 0;
  // Stays false when the job's pages could not be read and nothing was dialled; RecordAttempt then
  // neither counts a try nor plans another.
  bool called = false;
  std::string remote_csid;
  int pages = 0;
  int seconds = 0;
};

// One call of the job; a failed line (not a failed call) is an error.
Result CallOnce(FaxLine& line, const QueueRecord& job, Attempt* attempt) {
  std::vector<FaxPage> pages;
  Result read = ReadJobPages(job.job_file(), PagesKind(job) != kPagesFromFile, &pages);
  if (!read) {
    std::printf("Job %u not sent: %s\n", RecordId(job), read.what().c_str());
    // Unreadable pages are this job's own failure: the code goes into its record and Ok is
    // returned, so the run goes on with the next job.
    attempt->result = read.code();
    return Result::Ok();
  }
  CallRequest request;
  request.dial_string = DialString(job);
  request.local_csid = LocalCsid(job);
  request.header = HeaderText(job);
  request.pages = pages;
  CallReport report;
  // An error here means the line itself failed. The attempt is not recorded, and SendDueJobs
  // stops.
  if (Result r = line.Dial(request, &report); !r) return r;
  attempt->called = true;
  attempt->result = CallResultCode(report.outcome);
  attempt->remote_csid = report.remote_csid;
  attempt->pages = report.pages_delivered;
  attempt->seconds = report.seconds;
  return Result::Ok();
}

// Writes the attempt into the job: back to Pending for another call, or
// on to Sent.
void RecordAttempt(QueueRecord* job, const Attempt& a, std::time_t now, const WorkOptions& options) {
  if (a.called) job->set_attempts_made(Clamped(job->attempts_made() + 1));
  job->set_remote_csid(a.remote_csid);
  job->set_pages_sent(Clamped(a.pages));
  // Seconds add up over all attempts of the job, while the CSID, page count and result are those
  // of the latest one.
  job->set_duration(Clamped(job->duration() + a.seconds));
  job->set_result_code(Clamped(a.result));
  // At least one call is allowed, so a retry count of 0 or 1 makes the first failure final. With
  // 3, the first and second failed calls leave the job Pending and the third moves it to Sent.
  int allowed = std::max<int>(1, job->retry_count());
  // Sent means finished, not delivered: a job whose tries are used up or whose pages cannot be
  // read goes there too, and its result code tells the difference.
  bool final = a.result == kCallDelivered || !a.called || job->attempts_made() >= allowed;
  if (final) {
    job->set_queue_number(gammalink::kQueueSent);
  } else {
    SetNextAttempt(job, now + options.retry_wait_seconds);
  }
}

// Writes the attempt into the run's store and saves it at once, so that a
// run that stops after this call never dials the job again for it.
Result StoreAttempt(QueueStore* store, uint32_t id, const Attempt& a, const WorkOptions& options) {
  // The id must be in the store, as the result is used without a test for the end. SendDueJobs
  // takes its ids from this same store, and a job moved to the end below is still in it.
  auto at = std::find_if(store->records.begin(), store->records.end(),
                         [&](const QueueRecord& r) { return RecordId(r) == id; });
  RecordAttempt(&*at, a, dos::Now(), options);
  if (at->queue_number() != gammalink::kQueuePending) {
    // Sent keeps the order jobs finished in.
    const QueueRecord job = *at;
    store->records.erase(at);
    store->records.push_back(job);
  }
  return SaveStore(*store);
}

// The last fax number handed out, kept so that numbers go round all 999
// before one comes again: the gateway's print queue names pages by it.
constexpr const char kLastFaxFile[] = "\\GAMMA\\QUEUE\\LASTFAX";
// The number is written here first and then put in place of the old file, so a failed write leaves
// the earlier number readable.
constexpr const char kLastFaxNewFile[] = "\\GAMMA\\QUEUE\\LASTFAX.NEW";

// Gives 0 for a missing or empty file, for text that is no number and for one outside 1 to 999.
// FreeFaxNumber then starts its search at 1.
int LastFaxNumber() {
  dos::StreamPtr in = dos::Stream::Open(kLastFaxFile, "rt");
  char buf[16] = {};
  if (!in || !in->GetLine(buf, sizeof buf)) return 0;
  int n = std::atoi(buf);
  return n >= 1 && n <= kMaxFaxNumber ? n : 0;
}

void SaveLastFaxNumber(int n) {
  dos::StreamPtr out = dos::Stream::Open(kLastFaxNewFile, "wt");
  bool ok = out && out->Printf("%d\n", n) > 0;
  // The close counts as part of the write: the old file is replaced only when printing and closing
  // have both succeeded.
  if (out && out->Close() != 0) ok = false;
  // Without it the numbers start again from the lowest free one.
  if (!ok || dos::ReplaceFile(kLastFaxNewFile, kLastFaxFile) != 0) dos::DeleteFile(kLastFaxNewFile);
}

// Fax 7, page 12 gives the board letter followed by 007P012.TIF.
std::string PageName(int fax, int page) { return FormatText("%c%03dP%03d.TIF", kBoardLetter, fax, page); }
std::string ReceivedPage(int fax, int page) { return std::string(kReceiveDir) + "\\" + PageName(fax, page); }

// The next fax number after the last one whose pages are neither in the
// receive folder nor named by a Received record; 0 when none is free.
int FreeFaxNumber(const QueueStore& store, int last) {
  for (int step = 1; step <= kMaxFaxNumber; ++step) {
    // Steps through 1 to 999 in a ring: after 5 comes 6, after 999 comes 1, and last itself is
    // tried at the very end. With last 0, the first number tried is 1.
    const int n = (last + step - 1) % kMaxFaxNumber + 1;
    const std::string name = PageName(n, 1);
    // The first page stands for the whole fax, since every received fax has one.
    bool used = FileExists(ReceivedPage(n, 1)) != 0;
    for (const QueueRecord& r : store.records) {
      dos::PathParts parts;
      dos::SplitPath(r.received_file(), &parts);
      // A record keeps its number taken even when its page file is gone, so a new fax cannot
      // appear under an old record. Only the file name is compared, whatever folder the record
      // gives.
      used = used || (r.queue_number() == gammalink::kQueueReceived && EqualsIgnoreCase(parts.name + parts.ext, name));
    }
    if (!used) return n;
  }
  return 0;
}

Result ReadHostFiles(const std::vector<std::string>& files, std::vector<FaxPage>* pages) {
  for (const std::string& file : files) {
    DocumentKind kind = SniffFileKind(file);
    // One file of unknown kind or one that cannot be read fails the whole fax, and this happens
    // before the line is opened.
    if (kind == DocumentKind::kUnknown) {
      return Result::Error(kPagesDamaged, file + ": not a kind of file a fax is made of");
    }
    TextLayout layout;
    std::vector<FaxPage> read;
    if (Result r = ReadDocument(file, kind, layout, &read); !r) return r;
    // Each page is fitted to fax width here, so the line gets pages of that form whatever the host
    // file held.
    for (FaxPage& p : read) pages->push_back(FitToFaxWidth(p));
  }
  if (pages->empty()) return Result::Error(kPagesNoFile, "no pages to receive");
  return Result::Ok();
}

Result WriteReceivedPages(int number, const std::vector<FaxPage>& pages) {
  if (!dos::IsDirectory(kReceiveDir) && dos::MakeDirectory(kReceiveDir) != 0) {
    return Result::Error(kPagesWriteFailed, std::string("cannot make ") + kReceiveDir);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    // Page numbers start at 1 and every page gets a TIFF of its own, hence the span of one page
    // below.
    std::string page = ReceivedPage(number, static_cast<int>(i + 1));
    std::string host;
    if (!dos::ToHostPath(page, &host)) return Result::Error(kPagesWriteFailed, "cannot place " + page);
    if (Result r = WriteFaxTiff(host, std::span<const FaxPage>(&pages[i], 1), FaxCoding::kG4); !r) return r;
  }
  return Result::Ok();
}

int Usage() {
  std::fprintf(stderr,
               "usage: gammalink-board work [--retry-wait SECONDS]\n"
               "       gammalink-board receive --csid TEXT [--user NAME] FILE...\n");
  return 1;
}

}  // namespace

int CallResultCode(CallOutcome outcome) {
  // The cases have no default, so that a compiler can warn of an outcome without a code; the last
  // return takes any other value as a broken session.
  switch (outcome) {
    case CallOutcome::kDelivered: return kCallDelivered;
    case CallOutcome::kNoAnswer: return kCallNoAnswer;
    case CallOutcome::kBusy: return kCallBusy;
    case CallOutcome::kNoDialTone: return kCallNoDialTone;
    case CallOutcome::kNotFaxMachine: return kCallNotFax;
    case CallOutcome::kHungUpPartway: return kCallHungUp;
    case CallOutcome::kFailed: return kCallFailed;
  }
  return kCallFailed;
}

Result SendDueJobs(const WorkOptions& options, int* jobs_sent) {
  *jobs_sent = 0;
  // The site lock, held for the whole run, keeps every other program off
  // the store: it is read once and written after each call.
  QueueStore store;
  if (Result r = LoadStore(&store); !r) return r;
  // The list is made once, before the first call. A job that fails and goes back to Pending is
  // therefore not dialled again in this run, even with a retry wait of 0.
  std::vector<uint32_t> due = DueJobs(store, dos::Now());
  // With nothing due the line is not opened, so an idle run succeeds even where the line could not
  // be used.
  if (due.empty()) return Result::Ok();
  std::unique_ptr<FaxLine> line;
  if (Result r = OpenLine(&line); !r) return r;
  for (uint32_t id : due) {
    // A copy, because StoreAttempt may erase this record and the job is still needed for the
    // message after it.
    const QueueRecord job = *store.Find(id);
    Attempt attempt;
    if (Result r = CallOnce(*line, job, &attempt); !r) return r;
    if (Result r = StoreAttempt(&store, id, attempt, options); !r) return r;
    std::printf("Job %u to %s: result %d, %d pages, %d seconds\n", id, DialString(job).c_str(), attempt.result,
                attempt.pages, attempt.seconds);
    ++*jobs_sent;
  }
  return Result::Ok();
}

Result ReceiveFax(const std::string& csid, const std::string& user, const std::vector<std::string>& host_files,
                  std::string* first_page) {
  std::vector<FaxPage> sent;
  if (Result r = ReadHostFiles(host_files, &sent); !r) return r;
  std::unique_ptr<FaxLine> line;
  if (Result r = OpenLine(&line); !r) return r;
  IncomingCall call;
  call.remote_csid = csid;
  call.pages = sent;
  ReceiveReport report;
  if (Result r = line->Receive(call, &report); !r) return r;
  // The pages the line delivered count here, not those read from the files. More than 999 would
  // not fit the three digits of a page name.
  if (report.pages.empty() || report.pages.size() > static_cast<size_t>(kMaxFaxNumber)) {
    return Result::Error(kPagesTooLarge, "the call brought " + std::to_string(report.pages.size()) + " pages");
  }

  StoreLock lock;
  QueueStore store;
  // Taken only after the call, so the store is not held while files are read and pages come in.
  // The store is loaded, the number chosen and the record saved under this one lock, so another
  // holder of it cannot pick the same number.
  if (Result r = lock.Take(); !r) return r;
  if (Result r = LoadStore(&store); !r) return r;
  int number = FreeFaxNumber(store, LastFaxNumber());
  if (number == 0) return Result::Error(kPagesWriteFailed, "every fax number of the board is in use");
  // The pages first: a record never names pages that are not there.
  if (Result r = WriteReceivedPages(number, report.pages); !r) return r;
  std::string first;
  // The record gets the absolute path of the first page.
  dos::AbsoluteDosPath(ReceivedPage(number, 1), &first);
  QueueRecord record;
  record.set_queue_number(gammalink::kQueueReceived);
  record.set_user(user);
  SetStartTime(&record, dos::Now());
  SetQueuedTime(&record, dos::Now());
  record.set_received_file(first);
  record.set_remote_csid(report.remote_csid);
  record.set_pages_received(Clamped(static_cast<long>(report.pages.size())));
  record.set_duration(Clamped(report.seconds));
  record.set_result_code(0);
  store.Add(record);
  if (Result r = SaveStore(store); !r) return r;
  // Comes last, so a fax that could not be stored does not move the numbering on. By now the fax
  // is complete, and failing to keep the number does not fail it.
  SaveLastFaxNumber(number);
  *first_page = first;
  return Result::Ok();
}

int BoardCommandMain(std::span<char* const> args) {
  if (args.empty()) return Usage();
  const std::string command = args[0];
  if (command == "work") {
    WorkOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
      // The option needs a value after it; as the last argument it falls through to the usage
      // message, as does any other word.
      if (std::string_view(args[i]) == "--retry-wait" && i + 1 < args.size()) {
        options.retry_wait_seconds = std::atoi(args[++i]);
      } else {
        return Usage();
      }
    }
    int sent = 0;
    Result r = SendDueJobs(options, &sent);
    // Printed before the result is tested, so that jobs handled before a failure are still
    // reported.
    std::printf("%d calls made\n", sent);
    if (!r) {
      std::fprintf(stderr, "gammalink-board work: %s\n", r.what().c_str());
      return 2;
    }
    return 0;
  }
  if (command == "receive") {
    std::string csid;
    std::string user;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
      std::string_view a = args[i];
      if (a == "--csid" && i + 1 < args.size()) {
        csid = args[++i];
      } else if (a == "--user" && i + 1 < args.size()) {
        user = args[++i];
      } else if (a.starts_with("--")) {
        return Usage();
      } else {
        files.emplace_back(a);
      }
    }
    if (files.empty()) return Usage();
    std::string first;
    Result r = ReceiveFax(csid, user, files, &first);
    if (!r) {
      std::fprintf(stderr, "gammalink-board receive: %s\n", r.what().c_str());
      return 2;
    }
    std::printf("Fax received from %s: %s\n", csid.c_str(), first.c_str());
    return 0;
  }
  return Usage();
}

}  // namespace faxgate::boards::gamma
