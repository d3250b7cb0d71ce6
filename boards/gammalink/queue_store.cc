/*
 * Keeps the queues as fixed-size records, in memory and in one file. The accessors read and write
 * fields at fixed offsets in a record's bytes and touch memory only. A program that changes the
 * store takes StoreLock, calls LoadStore, edits the records and calls SaveStore, holding the lock
 * throughout so that no other program's change is overwritten. Ids are given by Add and then kept,
 * while the links between records are worked out anew at each save.
 */
#include "boards/gammalink/queue_store.h"

#include <algorithm>

#include "dos/endian.h"
#include "dos/fileops.h"
#include "dos/resolve.h"
#include "dos/stream.h"
#include "dos/syserror.h"

namespace faxgate::boards::gamma {

namespace {

// One fixed name, so two saves at once would write the same file; SaveStore relies on its caller
// holding the lock.
constexpr const char kStoreNewFile[] = "\\GAMMA\\QUEUE\\QUEUES.NEW";

uint32_t U32At(const QueueRecord& r, size_t at) { return dos::DecodeU32(&r.bytes[at]); }
void SetU32At(QueueRecord* r, size_t at, uint32_t v) { dos::EncodeU32(&r->bytes[at], v); }
std::time_t TimeAt(const QueueRecord& r, size_t at) { return static_cast<std::time_t>(U32At(r, at)); }
// The field is an unsigned 32-bit count of seconds. A negative time, such as the -1 mktime returns
// on failure, is stored as 0 instead of wrapping to a date in 2106.
void SetTimeAt(QueueRecord* r, size_t at, std::time_t t) {
  SetU32At(r, at, t < 0 ? 0 : static_cast<uint32_t>(t));
}

// Call it directly after the failing call, before another one can change the last error.
Result SystemError(const std::string& what) {
  return Result::Error(-1, what + ": " + dos::LastErrorText());
}

Result EnsureStoreDir() {
  if (!dos::IsDirectory("\\GAMMA")) return Result::Error(-1, "\\GAMMA is missing");
  if (dos::IsDirectory(kStoreDir)) return Result::Ok();
  if (dos::MakeDirectory(kStoreDir) != 0) return SystemError(std::string("cannot make ") + kStoreDir);
  return Result::Ok();
}

// Each queue's records linked in store order.
std::vector<QueueRecord> Linked(const std::vector<QueueRecord>& records) {
  // Links are set in a copy, so the caller's records keep their old ones until loaded again.
  // Queues 1, 3, 1 with ids 5, 6, 7 give the first record next 7, the last one previous 5, and the
  // middle one 0 both ways.
  std::vector<QueueRecord> out = records;
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t previous = 0;
    for (size_t j = i; j-- > 0;) {
      if (out[j].queue_number() == out[i].queue_number()) {
        previous = RecordId(out[j]);
        break;
      }
    }
    uint32_t next = 0;
    for (size_t j = i + 1; j < out.size(); ++j) {
      if (out[j].queue_number() == out[i].queue_number()) {
        next = RecordId(out[j]);
        break;
      }
    }
    SetU32At(&out[i], board_field::kPreviousLink, previous);
    SetU32At(&out[i], board_field::kNextLink, next);
  }
  return out;
}

}  // namespace

uint32_t RecordId(const QueueRecord& r) { return U32At(r, board_field::kOwnPosition); }
uint32_t NextLink(const QueueRecord& r) { return U32At(r, board_field::kNextLink); }
uint32_t PreviousLink(const QueueRecord& r) { return U32At(r, board_field::kPreviousLink); }
std::time_t StartTime(const QueueRecord& r) { return TimeAt(r, gammalink::queue::kStartTime); }
void SetStartTime(QueueRecord* r, std::time_t t) { SetTimeAt(r, gammalink::queue::kStartTime, t); }
int Priority(const QueueRecord& r) { return dos::DecodeI16(&r.bytes[board_field::kPriority]); }
// The field holds 16 bits with a sign, so p must lie in -32768..32767; 40000 would read back as
// -25536.
void SetPriority(QueueRecord* r, int p) {
  dos::EncodeI16(&r->bytes[board_field::kPriority], static_cast<int16_t>(p));
}
std::string DialString(const QueueRecord& r) {
  return dos::DecodeText(&r.bytes[board_field::kDial], board_field::kDialWidth);
}
void SetDialString(QueueRecord* r, std::string_view v) {
  dos::EncodeText(&r->bytes[board_field::kDial], board_field::kDialWidth, v);
}
std::string LocalCsid(const QueueRecord& r) {
  return dos::DecodeText(&r.bytes[board_field::kLocalCsid], board_field::kLocalCsidWidth);
}
void SetLocalCsid(QueueRecord* r, std::string_view v) {
  dos::EncodeText(&r->bytes[board_field::kLocalCsid], board_field::kLocalCsidWidth, v);
}
std::string HeaderText(const QueueRecord& r) {
  return dos::DecodeText(&r.bytes[board_field::kHeader], board_field::kHeaderWidth);
}
void SetHeaderText(QueueRecord* r, std::string_view v) {
  dos::EncodeText(&r->bytes[board_field::kHeader], board_field::kHeaderWidth, v);
}
int HeaderNumber(const QueueRecord& r) { return dos::DecodeI16(&r.bytes[board_field::kHeaderNumber]); }
void SetHeaderNumber(QueueRecord* r, int n) {
  dos::EncodeI16(&r->bytes[board_field::kHeaderNumber], static_cast<int16_t>(n));
}
std::time_t NextAttempt(const QueueRecord& r) { return TimeAt(r, board_field::kNextAttempt); }
void SetNextAttempt(QueueRecord* r, std::time_t t) { SetTimeAt(r, board_field::kNextAttempt, t); }
std::time_t QueuedTime(const QueueRecord& r) { return TimeAt(r, board_field::kQueuedTime); }
void SetQueuedTime(QueueRecord* r, std::time_t t) { SetTimeAt(r, board_field::kQueuedTime, t); }

int PagesKind(const QueueRecord& r) { return dos::DecodeU16(&r.bytes[board_field::kPagesKind]); }
void SetPagesKind(QueueRecord* r, int kind) {
  dos::EncodeU16(&r->bytes[board_field::kPagesKind], static_cast<uint16_t>(kind));
}

// Ids 3 and 7 give 8, and an empty store gives 1, so 0 stays free to mean no link. An id the
// record brought along is replaced. Once the record with the highest id is removed, that id can be
// given again.
void QueueStore::Add(QueueRecord record) {
  uint32_t top = 0;
  for (const QueueRecord& r : records) top = std::max(top, RecordId(r));
  SetU32At(&record, board_field::kOwnPosition, top + 1);
  records.push_back(record);
}

// The pointer is good only until records grows or shrinks; Add may move the whole vector.
QueueRecord* QueueStore::Find(uint32_t id) {
  for (QueueRecord& r : records) {
    if (RecordId(r) == id) return &r;
  }
  return nullptr;
}

Result StoreLock::Take() {
  if (Result r = EnsureStoreDir(); !r) return r;
  std::string host;
  if (!dos::ToHostPath(kStoreFile, &host)) return SystemError(std::string("cannot find ") + kStoreFile);
  if (lock_.Lock(host, true) != 0) return SystemError(std::string("cannot lock ") + kStoreDir);
  return Result::Ok();
}

// On an error the store may hold the records read so far and must not be saved.
Result LoadStore(QueueStore* store) {
  store->records.clear();
  if (!dos::PathExists(kStoreFile)) return Result::Ok();
  dos::StreamPtr in = dos::Stream::Open(kStoreFile, "rb");
  if (!in) return SystemError(std::string("cannot open ") + kStoreFile);
  int64_t length = in->Length();
  // With 516-byte records, 1032 bytes are two of them; 1000 leave 484 over and are refused.
  if (length < 0 || length % static_cast<int64_t>(gammalink::kQueueRecordSize) != 0) {
    return Result::Error(-1, std::string(kStoreFile) + " is damaged: its length is no whole number of records");
  }
  for (int64_t at = 0; at < length; at += gammalink::kQueueRecordSize) {
    QueueRecord r;
    if (in->Read(r.bytes.data(), r.bytes.size()) != r.bytes.size()) {
      return SystemError(std::string("cannot read ") + kStoreFile);
    }
    store->records.push_back(r);
  }
  return Result::Ok();
}

Result SaveStore(const QueueStore& store) {
  if (Result r = EnsureStoreDir(); !r) return r;
  dos::StreamPtr out = dos::Stream::Open(kStoreNewFile, "wb");
  if (!out) return SystemError(std::string("cannot create ") + kStoreNewFile);
  bool ok = true;
  for (const QueueRecord& r : Linked(store.records)) {
    ok = ok && out->Write(r.bytes.data(), r.bytes.size()) == r.bytes.size();
  }
  if (out->Close() != 0) ok = false;
  if (ok && dos::ReplaceFile(kStoreNewFile, kStoreFile) == 0) return Result::Ok();
  // The error text is taken before the delete, which could replace it.
  Result failed = SystemError(std::string("cannot write ") + kStoreFile);
  dos::DeleteFile(kStoreNewFile);
  return failed;
}

}  // namespace faxgate::boards::gamma
