// The board's queue store: records laid out as the gateway reads them,
// queues linked, and a store that is never left half-written.
#include <gtest/gtest.h>

#include <cerrno>

#include "boards/gammalink/queue_store.h"
#include "dos/endian.h"
#include "dos/faults.h"
#include "tests/boards/gammalink/board_site.h"

namespace faxgate::testing {
namespace {

using boards::gamma::QueueStore;
using gammalink::QueueRecord;

// Builds a record with just the fields these tests look at. The casts narrow to the stored 16-bit
// widths, so queue and notify must fit them.
QueueRecord Job(int queue, const char* user, int notify) {
  QueueRecord r;
  r.set_queue_number(static_cast<uint16_t>(queue));
  r.set_user(user);
  r.set_notify_number(static_cast<int16_t>(notify));
  return r;
}

TEST(QueueStoreTest, RecordsKeepTheGatewayLayoutAndQueuesAreLinked) {
  BoardSite b;
  QueueStore store;
  store.Add(Job(1, "PALLEX", 5));
  store.Add(Job(3, "PALLEX", 6));
  store.Add(Job(1, "OTHER", 7));
  boards::gamma::SetDialString(&store.records[0], "0,5551234");
  ASSERT_TRUE(boards::gamma::SaveStore(store).ok());

  const std::string bytes = b.Read("GAMMA/QUEUE/QUEUES.DAT");
  ASSERT_EQ(bytes.size(), 3 * gammalink::kQueueRecordSize);
  // Fields are read at fixed byte offsets in the file and not through the record's accessors, so a
  // setter and getter that agree on a wrong place would still fail here.
  auto u16 = [&](size_t rec, size_t at) {
    return dos::DecodeU16(reinterpret_cast<const unsigned char*>(bytes.data()) + rec * 516 + at);
  };
  auto u32 = [&](size_t rec, size_t at) {
    return dos::DecodeU32(reinterpret_cast<const unsigned char*>(bytes.data()) + rec * 516 + at);
  };
  EXPECT_EQ(u16(0, 12), 1);
  // The seventh byte is the terminating NUL, which the length argument keeps in the expected
  // string.
  EXPECT_EQ(bytes.substr(16, 7), std::string("PALLEX\0", 7));
  EXPECT_EQ(u16(0, 66), 5);
  EXPECT_EQ(bytes.substr(76, 10), std::string("0,5551234\0", 10));
  // Ids 1, 2, 3; the two Pending records linked to each other, the Sent
  // one alone.
  EXPECT_EQ(u32(0, 4), 1u);
  // In each record offset 4 holds its own id, offset 0 the id of the next record in the same queue
  // and offset 8 that of the one before; 0 ends the chain. Record 1 therefore points on to 3, and
  // 3 back to 1, passing over record 2 in the other queue.
  EXPECT_EQ(u32(0, 0), 3u);
  EXPECT_EQ(u32(0, 8), 0u);
  EXPECT_EQ(u32(2, 8), 1u);
  EXPECT_EQ(u32(2, 0), 0u);
  EXPECT_EQ(u32(1, 0), 0u);
  EXPECT_EQ(u32(1, 8), 0u);

  QueueStore again;
  ASSERT_TRUE(boards::gamma::LoadStore(&again).ok());
  ASSERT_EQ(again.records.size(), 3u);
  EXPECT_EQ(again.records[2].user(), "OTHER");
  EXPECT_EQ(boards::gamma::DialString(again.records[0]), "0,5551234");
}

TEST(QueueStoreTest, DamagedStoreIsRefusedAndKept) {
  BoardSite b;
  // 700 bytes are one record of 516 and 184 bytes over, so the size alone shows that the file is
  // not a row of whole records.
  b.Write("GAMMA/QUEUE/QUEUES.DAT", std::string(700, 'x'));
  QueueStore store;
  Result r = boards::gamma::LoadStore(&store);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.what().find("damaged"), std::string::npos) << r.what();
  EXPECT_EQ(b.Read("GAMMA/QUEUE/QUEUES.DAT"), std::string(700, 'x'));
}

TEST(QueueStoreTest, FailedWriteLeavesTheOldStore) {
  BoardSite b;
  QueueStore store;
  store.Add(Job(1, "PALLEX", 1));
  ASSERT_TRUE(boards::gamma::SaveStore(store).ok());
  const std::string before = b.Read("GAMMA/QUEUE/QUEUES.DAT");

  // From here the store in memory has two records and the file one, so a save that got through
  // would change the bytes compared below.
  store.Add(Job(1, "PALLEX", 2));
  // Each round fails a different step of the save: writing the data, syncing it, renaming it into
  // place. Whichever fails, the old file must be unchanged and QUEUES.NEW must be gone.
  for (dos::FaultOp op : {dos::FaultOp::kWrite, dos::FaultOp::kSync, dos::FaultOp::kRename}) {
    dos::InjectFault(op, op == dos::FaultOp::kWrite ? ENOSPC : EIO);
    EXPECT_FALSE(boards::gamma::SaveStore(store).ok());
    // Cleared before the checks, so that the fault does not reach the reads below or the next
    // round.
    dos::ClearFaults();
    EXPECT_EQ(b.Read("GAMMA/QUEUE/QUEUES.DAT"), before);
    EXPECT_FALSE(b.Exists("GAMMA/QUEUE/QUEUES.NEW"));
  }
}

}  // namespace
}  // namespace faxgate::testing
