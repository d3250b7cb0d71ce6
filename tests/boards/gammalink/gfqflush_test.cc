// GFQFLUSH: the command line the gateway writes, the records copied byte
// for byte, and purging only what was copied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/gammalink/gfqflush.h"
#include "tests/boards/gammalink/board_site.h"

namespace faxgate::testing {
namespace {

using namespace boards::gamma;

// The pointers lead into the strings in words themselves, so words must outlive the result, and
// giving words a new value means calling this again. There is no program name in front: the first
// entry is already the first option.
std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return argv;
}

TEST(GfqflushTest, CommandLines) {
  struct Case {
    std::vector<std::string> words;
    bool ok;
    bool purge;
    const char* user;  // nullptr: no filter
    int queue;
  };
  const Case cases[] = {
      {{"-u\"PALLEX\"", "1", "PEND.GFQ"}, true, false, "PALLEX", 1},
      {{"-p1", "-u\"PALLEX\"", "3", "SENT.GFQ"}, true, true, "PALLEX", 3},
      {{"-p1", "2", "RECV.GFQ"}, true, true, nullptr, 2},
      {{"-uPALLEX", "6", "CPST.GFQ"}, true, false, "PALLEX", 6},
      {{"-p1", "7", "X.GFQ"}, false, false, nullptr, 0},
      {{"-p1", "3"}, false, false, nullptr, 0},
      {{"-x", "3", "X.GFQ"}, false, false, nullptr, 0},
      {{"-u\"\"", "3", "X.GFQ"}, false, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    // The cases are const while Argv needs writable characters, so each round parses a copy of its
    // own.
    std::vector<std::string> words = c.words;
    std::vector<char*> argv = Argv(words);
    FlushRequest request;
    std::string error;
    SCOPED_TRACE(words.front());
    ASSERT_EQ(ParseFlushArgs(argv, &request, &error), c.ok) << error;
    // After a refused command line the request is not looked at; the false and 0 in those rows
    // only fill the table.
    if (!c.ok) continue;
    EXPECT_EQ(request.purge, c.purge);
    EXPECT_EQ(request.user.has_value(), c.user != nullptr);
    if (c.user) {
      EXPECT_EQ(*request.user, c.user);
    }
    EXPECT_EQ(request.queue, c.queue);
  }
}

TEST(GfqflushTest, CopiesOneUsersRecordsExactlyAndPurgesOnlyThem) {
  BoardSite b;
  QueueStore store;
  // The notify number serves as a tag: it tells the records apart once the flush has taken some of
  // them out.
  auto add = [&](int queue, const char* user, int notify) {
    QueueRecord r;
    r.set_queue_number(static_cast<uint16_t>(queue));
    r.set_user(user);
    r.set_notify_number(static_cast<int16_t>(notify));
    r.set_remote_csid(" 555 1234");
    store.Add(r);
  };
  add(3, "PALLEX", 1);
  add(3, "pallex", 2);
  add(1, "PALLEX", 3);
  add(3, "PALLEX", 4);
  add(3, "OTHER", 5);
  ASSERT_TRUE(SaveStore(store).ok());
  // The expected bytes come from the stored file before the flush, so they include whatever ids
  // and links a saved record carries.
  const std::vector<QueueRecord> saved = b.Records();

  std::vector<std::string> words = {"-p1", "-u\"PALLEX\"", "3", "SENT.GFQ"};
  std::vector<char*> argv = Argv(words);
  ASSERT_EQ(GfqflushMain(argv), 0);
  const std::string copy = b.Read("KVS/SENT.GFQ");
  const auto bytes = [](const QueueRecord& r) { return std::string(r.bytes.begin(), r.bytes.end()); };
  // Only the first and fourth records have both queue 3 and the user PALLEX; "pallex" shows that
  // case counts. They are copied in store order with nothing between them.
  EXPECT_EQ(copy, bytes(saved[0]) + bytes(saved[3]));

  std::vector<QueueRecord> left = b.Records();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].notify_number(), 2);
  EXPECT_EQ(left[1].notify_number(), 3);
  EXPECT_EQ(left[2].notify_number(), 5);

  // Without -p1 nothing leaves the store; an empty queue gives an empty file.
  words = {"-u\"PALLEX\"", "1", "PEND.GFQ"};
  // The new words have storage of their own, so the old pointers cannot be used again.
  argv = Argv(words);
  ASSERT_EQ(GfqflushMain(argv), 0);
  // One record of 516 bytes: the PALLEX record in queue 1, tagged 3, which the purge of queue 3
  // had left alone.
  EXPECT_EQ(b.Read("KVS/PEND.GFQ").size(), 516u);
  EXPECT_EQ(b.Records().size(), 3u);
  words = {"-p1", "2", "RECV.GFQ"};
  argv = Argv(words);
  ASSERT_EQ(GfqflushMain(argv), 0);
  // Existence is checked apart from the content, because the point is that a file is made even
  // when no record matches.
  EXPECT_TRUE(b.Exists("KVS/RECV.GFQ"));
  EXPECT_EQ(b.Read("KVS/RECV.GFQ"), "");
}

TEST(GfqflushTest, DamagedStoreGivesStatusAndNoCopy) {
  BoardSite b;
  // Five bytes cannot be a whole record. The flush has to stop before it makes the copy or writes
  // the store.
  b.Write("GAMMA/QUEUE/QUEUES.DAT", "short");
  std::vector<std::string> words = {"-p1", "3", "SENT.GFQ"};
  std::vector<char*> argv = Argv(words);
  EXPECT_EQ(GfqflushMain(argv), kFlushStoreFailed);
  EXPECT_FALSE(b.Exists("KVS/SENT.GFQ"));
  EXPECT_EQ(b.Read("GAMMA/QUEUE/QUEUES.DAT"), "short");
}

}  // namespace
}  // namespace faxgate::testing
