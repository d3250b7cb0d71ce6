/*
 * Copies the records of one queue from the store to a file and, on a purge, saves the store
 * without them. GfqflushMain has ParseFlushArgs turn the command line into a FlushRequest, which
 * FlushQueue carries out under the store lock. FlushQueue sorts the loaded records into taken and
 * kept, and changes the store only after the taken ones are written.
 */
#include "boards/gammalink/gfqflush.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "boards/gammalink/queue_store.h"
#include "dos/fileops.h"
#include "dos/stream.h"
#include "dos/syserror.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

constexpr int kFirstQueue = 1;
constexpr int kLastQueue = 6;

// Takes off one pair of quotes: "PALLEX" gives PALLEX, while a lone quote character is too short
// for a pair and stays.
std::string Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// Writes the records aside and puts the file in place whole.
bool WriteRecords(const std::string& output, const std::vector<QueueRecord>& records) {
  const std::string aside = output + "~";
  dos::StreamPtr out = dos::Stream::Open(aside, "wb");
  if (!out) return false;
  bool ok = true;
  for (const QueueRecord& r : records) ok = ok && out->Write(r.bytes.data(), r.bytes.size()) == r.bytes.size();
  // Close comes before the replacement and counts as a write, since buffered bytes can still fail
  // to reach the disk here.
  if (out->Close() != 0) ok = false;
  if (ok && dos::ReplaceFile(aside, output) == 0) return true;
  dos::DeleteFile(aside);
  return false;
}

}  // namespace

// args must not include the program name, which would count as a third plain word. On false,
// request may be partly filled.
bool ParseFlushArgs(std::span<char* const> args, FlushRequest* request, std::string* error) {
  *request = FlushRequest();
  std::vector<std::string> plain;
  for (std::string_view arg : args) {
    if (arg == "-p1" || arg == "-P1") {
      request->purge = true;
    } else if (arg == "-p0" || arg == "-P0") {
      request->purge = false;
    } else if (arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'u' || arg[1] == 'U')) {
      std::string user = Unquoted(arg.substr(2));
      if (user.empty()) {
        *error = "-u needs a user name";
        return false;
      }
      request->user = user;
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown switch " + std::string(arg);
      return false;
    } else {
      plain.emplace_back(arg);
    }
  }
  if (plain.size() != 2) {
    *error = "usage: GFQFLUSH [-p1] [-uUSER] queue output-file";
    return false;
  }
  // Asking for a single character refuses "12" and "01" as well as "0" and "7", so the subtraction
  // below yields 1 to 6.
  if (plain[0].size() != 1 || plain[0][0] < '0' + kFirstQueue || plain[0][0] > '0' + kLastQueue) {
    *error = "queue " + plain[0] + " is not 1 to 6";
    return false;
  }
  request->queue = plain[0][0] - '0';
  request->output = plain[1];
  return true;
}

int FlushQueue(const FlushRequest& request) {
  // Held from load to save, so a job queued by another program in between is not lost when kept is
  // written back.
  StoreLock lock;
  QueueStore store;
  Result r = lock.Take();
  if (r) r = LoadStore(&store);
  if (!r) {
    std::printf("GFQFLUSH: %s\n", r.what().c_str());
    return kFlushStoreFailed;
  }
  std::vector<QueueRecord> taken;
  QueueStore kept;
  for (const QueueRecord& record : store.records) {
    bool match = record.queue_number() == request.queue && (!request.user || record.user() == *request.user);
    if (match) taken.push_back(record);
    if (!match || !request.purge) kept.records.push_back(record);
  }
  if (!WriteRecords(request.output, taken)) {
    std::printf("GFQFLUSH: cannot write %s: %s\n", request.output.c_str(), dos::LastErrorText().c_str());
    return kFlushOutputFailed;
  }
  // With nothing taken the store would not change, so it is not rewritten. If this save fails the
  // output file stays, and a second run copies the same records again.
  if (request.purge && !taken.empty()) {
    if (Result saved = SaveStore(kept); !saved) {
      std::printf("GFQFLUSH: %s\n", saved.what().c_str());
      return kFlushStoreFailed;
    }
  }
  std::printf("GFQFLUSH: %d records of queue %d copied to %s%s\n", static_cast<int>(taken.size()), request.queue,
              request.output.c_str(), request.purge ? " and removed" : "");
  return kFlushOk;
}

int GfqflushMain(std::span<char* const> args) {
  FlushRequest request;
  std::string error;
  if (!ParseFlushArgs(args, &request, &error)) {
    std::printf("GFQFLUSH: %s\n", error.c_str());
    return kFlushUsage;
  }
  int status = FlushQueue(request);
  std::fflush(stdout);
  return status;
}

}  // namespace faxgate::boards::gamma
