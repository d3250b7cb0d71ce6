// The board's queue store: every job and received fax of the six queues
// (1 Pending, 2 Received, 3 Sent, 4 Conversion, 5 Control, 6 Control Done)
// as the 516-byte queue record the gateway reads, all in one file,
// \GAMMA\QUEUE\QUEUES.DAT, in the order they came in. A record's queue is
// its queue-number field, so moving a job from one queue to another is one
// change of the whole file: the file is written aside, flushed to the disk
// and renamed over the old one, and a crash leaves the old or the new
// store, never half of one.
//
// Besides the fields the gateway reads, a job record keeps the board's own
// settings in parts of the record the gateway does not read:
//
//    0  next link       4  id of the next record of the same queue, 0 at its end
//    4  own position    4  the record's id, unique in the store
//    8  previous link   4  id of the previous record of the same queue, 0 first
//   50  start time      4  STARTTIME: not sent before (seconds since 1970)
//   54  priority        2  PRIORITY: higher goes first
//   76  dial string    32  DIAL
//  108  local CSID     32  CSID: our station id sent to the remote
//  140  header text    64  HEADER text
//  204  header number   2  HEADER number
//  206  next attempt    4  not dialled again before (seconds since 1970)
//  210  queued time     4  when the job was queued or the fax received
//  214  pages kind      2  1: the job file is a page list (XLIST), 2: one file (SEND)
#ifndef FAXGATE_BOARDS_GAMMALINK_QUEUE_STORE_H_
#define FAXGATE_BOARDS_GAMMALINK_QUEUE_STORE_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host_file.h"
#include "gammalink/queue_record_format.h"
#include "lib/result.h"

namespace faxgate::boards::gamma {

using gammalink::QueueRecord;

inline constexpr const char kStoreDir[] = "\\GAMMA\\QUEUE";
inline constexpr const char kStoreFile[] = "\\GAMMA\\QUEUE\\QUEUES.DAT";

namespace board_field {
inline constexpr size_t kNextLink = 0;
inline constexpr size_t kOwnPosition = 4;
inline constexpr size_t kPreviousLink = 8;
inline constexpr size_t kPriority = 54;
inline constexpr size_t kDial = 76;
inline constexpr size_t kDialWidth = 32;
inline constexpr size_t kLocalCsid = 108;
inline constexpr size_t kLocalCsidWidth = 32;
inline constexpr size_t kHeader = 140;
inline constexpr size_t kHeaderWidth = 64;
inline constexpr size_t kHeaderNumber = 204;
inline constexpr size_t kNextAttempt = 206;
inline constexpr size_t kQueuedTime = 210;
inline constexpr size_t kPagesKind = 214;

// Each run of the board's own fields lies in a gap of the gateway's.
namespace gq = gammalink::queue;
static_assert(kPreviousLink + 4 <= gq::kQueueNumber);
static_assert(gq::kStartTime + 4 <= kPriority && kPriority + 2 <= gq::kReceiveState);
static_assert(gq::kRetryCount + 2 <= kDial && kDial + kDialWidth <= kLocalCsid);
static_assert(kLocalCsid + kLocalCsidWidth <= kHeader && kHeader + kHeaderWidth <= kHeaderNumber);
static_assert(kHeaderNumber + 2 <= kNextAttempt && kNextAttempt + 4 <= kQueuedTime);
static_assert(kQueuedTime + 4 <= kPagesKind && kPagesKind + 2 <= gq::kJobFile);
}  // namespace board_field

// The board's fields of a record, beside the gateway's accessors.
uint32_t RecordId(const QueueRecord& r);
uint32_t NextLink(const QueueRecord& r);
uint32_t PreviousLink(const QueueRecord& r);
std::time_t StartTime(const QueueRecord& r);
void SetStartTime(QueueRecord* r, std::time_t t);
int Priority(const QueueRecord& r);
void SetPriority(QueueRecord* r, int priority);
std::string DialString(const QueueRecord& r);
void SetDialString(QueueRecord* r, std::string_view dial);
std::string LocalCsid(const QueueRecord& r);
void SetLocalCsid(QueueRecord* r, std::string_view csid);
std::string HeaderText(const QueueRecord& r);
void SetHeaderText(QueueRecord* r, std::string_view header);
int HeaderNumber(const QueueRecord& r);
void SetHeaderNumber(QueueRecord* r, int number);
std::time_t NextAttempt(const QueueRecord& r);
void SetNextAttempt(QueueRecord* r, std::time_t t);
std::time_t QueuedTime(const QueueRecord& r);
void SetQueuedTime(QueueRecord* r, std::time_t t);
inline constexpr int kPagesFromList = 1;
inline constexpr int kPagesFromFile = 2;
int PagesKind(const QueueRecord& r);
void SetPagesKind(QueueRecord* r, int kind);

struct QueueStore {
  std::vector<QueueRecord> records;  // every queue, in the order they came in

  // Gives the record the next free id and appends it.
  void Add(QueueRecord record);
  // The record with that id, or nullptr.
  QueueRecord* Find(uint32_t id);
};

// Takes the store's lock for the life of the object, so that the programs
// that change the store take turns.
class StoreLock {
 public:
  Result Take();

 private:
  dos::HostDirectoryLock lock_;
};

// Reads the store; a store that does not exist yet is empty. A store whose
// length is no whole number of records is damaged and refused, so that
// nothing is written over it.
Result LoadStore(QueueStore* store);

// Writes the whole store in place of the old one, the links of every queue
// set again.
Result SaveStore(const QueueStore& store);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_QUEUE_STORE_H_
