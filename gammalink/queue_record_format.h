// Layout of the board's queue copies PEND.GFQ, SENT.GFQ, CPST.GFQ and
// RECV.GFQ: 516-byte records one after another, no header. Integers are
// little-endian, texts NUL-terminated.
//
//   0  next link        4  board's own store; not read
//   4  own position     4  not read
//   8  previous link    4  not read
//  12  queue number     2  1 Pending, 2 Received, 3 Sent, 6 Control Done
//  16  user            34  the job's USERID, compared exactly
//  50  start time       4  not read
//  54  priority         2  not read
//  58  receive state    2  Received records with 8 are skipped
//  66  notify number    2  the job's NOTIFY value: the item's event number
//  74  retry count      2  the job's RETRY value
// 228  job file        66  page list of an XLIST job
// 362  received file   78  first page file of a received fax
// 440  attempts made    2
// 442  remote CSID     58  possibly with leading blanks
// 500  pages sent       2
// 502  pages received   2
// 504  duration         2  seconds
// 514  result code      2  0 success, otherwise the board's error code
#ifndef FAXGATE_GAMMALINK_QUEUE_RECORD_FORMAT_H_
#define FAXGATE_GAMMALINK_QUEUE_RECORD_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/endian.h"

namespace faxgate::gammalink {

inline constexpr size_t kQueueRecordSize = 516;

namespace queue {
inline constexpr size_t kQueueNumber = 12;
inline constexpr size_t kUser = 16;
inline constexpr size_t kUserWidth = 34;
inline constexpr size_t kStartTime = 50;
inline constexpr size_t kReceiveState = 58;
inline constexpr size_t kNotifyNumber = 66;
inline constexpr size_t kRetryCount = 74;
inline constexpr size_t kJobFile = 228;
inline constexpr size_t kJobFileWidth = 66;
inline constexpr size_t kReceivedFile = 362;
inline constexpr size_t kReceivedFileWidth = 78;
inline constexpr size_t kAttemptsMade = 440;
inline constexpr size_t kRemoteCsid = 442;
inline constexpr size_t kRemoteCsidWidth = 58;
inline constexpr size_t kPagesSent = 500;
inline constexpr size_t kPagesReceived = 502;
inline constexpr size_t kDuration = 504;
inline constexpr size_t kResultCode = 514;
}  // namespace queue

static_assert(queue::kUser + queue::kUserWidth == queue::kStartTime);
static_assert(queue::kReceivedFile + queue::kReceivedFileWidth == queue::kAttemptsMade);
static_assert(queue::kRemoteCsid + queue::kRemoteCsidWidth == queue::kPagesSent);
static_assert(queue::kResultCode + 2 == kQueueRecordSize);

// The receive state of records the pass leaves alone.
inline constexpr uint16_t kReceiveStateSkipped = 8;

struct QueueRecord {
  std::array<unsigned char, kQueueRecordSize> bytes{};

  uint16_t queue_number() const { return dos::DecodeU16(&bytes[queue::kQueueNumber]); }
  void set_queue_number(uint16_t v) { dos::EncodeU16(&bytes[queue::kQueueNumber], v); }
  std::string user() const { return dos::DecodeText(&bytes[queue::kUser], queue::kUserWidth); }
  void set_user(std::string_view v) { dos::EncodeText(&bytes[queue::kUser], queue::kUserWidth, v); }
  uint16_t receive_state() const { return dos::DecodeU16(&bytes[queue::kReceiveState]); }
  void set_receive_state(uint16_t v) { dos::EncodeU16(&bytes[queue::kReceiveState], v); }
  int16_t notify_number() const { return dos::DecodeI16(&bytes[queue::kNotifyNumber]); }
  void set_notify_number(int16_t v) { dos::EncodeI16(&bytes[queue::kNotifyNumber], v); }
  uint16_t retry_count() const { return dos::DecodeU16(&bytes[queue::kRetryCount]); }
  void set_retry_count(uint16_t v) { dos::EncodeU16(&bytes[queue::kRetryCount], v); }
  std::string job_file() const { return dos::DecodeText(&bytes[queue::kJobFile], queue::kJobFileWidth); }
  void set_job_file(std::string_view v) { dos::EncodeText(&bytes[queue::kJobFile], queue::kJobFileWidth, v); }
  std::string received_file() const {
    return dos::DecodeText(&bytes[queue::kReceivedFile], queue::kReceivedFileWidth);
  }
  void set_received_file(std::string_view v) {
    dos::EncodeText(&bytes[queue::kReceivedFile], queue::kReceivedFileWidth, v);
  }
  uint16_t attempts_made() const { return dos::DecodeU16(&bytes[queue::kAttemptsMade]); }
  void set_attempts_made(uint16_t v) { dos::EncodeU16(&bytes[queue::kAttemptsMade], v); }
  std::string remote_csid() const {
    return dos::DecodeText(&bytes[queue::kRemoteCsid], queue::kRemoteCsidWidth);
  }
  void set_remote_csid(std::string_view v) {
    dos::EncodeText(&bytes[queue::kRemoteCsid], queue::kRemoteCsidWidth, v);
  }
  uint16_t pages_sent() const { return dos::DecodeU16(&bytes[queue::kPagesSent]); }
  void set_pages_sent(uint16_t v) { dos::EncodeU16(&bytes[queue::kPagesSent], v); }
  uint16_t pages_received() const { return dos::DecodeU16(&bytes[queue::kPagesReceived]); }
  void set_pages_received(uint16_t v) { dos::EncodeU16(&bytes[queue::kPagesReceived], v); }
  uint16_t duration() const { return dos::DecodeU16(&bytes[queue::kDuration]); }
  void set_duration(uint16_t v) { dos::EncodeU16(&bytes[queue::kDuration], v); }
  uint16_t result_code() const { return dos::DecodeU16(&bytes[queue::kResultCode]); }
  void set_result_code(uint16_t v) { dos::EncodeU16(&bytes[queue::kResultCode], v); }
};

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_QUEUE_RECORD_FORMAT_H_
