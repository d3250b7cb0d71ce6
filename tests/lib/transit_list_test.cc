/*
 * These tests pin down the transit list on disk, a 246-byte header followed by 2234-byte items, by
 * comparing raw file bytes, return codes and captured console text. Streams come from OpenList,
 * OpenNewList or AppendList, pass through ReadList or WriteList, and end in CloseList. A rewrite
 * goes to a .TMP file beside the list, and ReplaceList puts it in place once both streams are
 * closed. A write error can stay hidden in the stream's buffer until the close, so the result of
 * CloseList counts as much as that of WriteList. Debug mode and injected faults are shared by the
 * whole process, so the fixture resets them around each of its tests.
 */
#include "lib/transit_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/fileops.h"
#include "lib/console.h"
#include "lib/setup_store.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

// Expected bytes are built here by hand, with the offsets written out, so a
// wrong constant in the format cannot hide behind the same constant in a test.
constexpr size_t kHeaderSize = 246;
// Offsets in an item run from 0 to 2233. A list of n whole items is 246 + n * 2234 bytes long, so
// three items make 6948.
constexpr size_t kItemSize = 2234;

const char kOutPath[] = "KVS/TRANSITLIST/OUTLIST";
const char kTmpPath[] = "KVS/TRANSITLIST/OUTLIST.TMP";
// The same list as the programs print it: the site's KVS directory shows up as C:\KVS, with
// backslashes.
const char kFullOut[] = "C:\\KVS\\TRANSITLIST\\OUTLIST";

std::string ExpectedHeader() {
  std::string h(kHeaderSize, '\0');
  const char banner[] = "\nThis is a binary file! Use ROSTERVU to display it.\n";
  // The array's closing NUL is left out of the count, so the 0x1A byte lands directly behind the
  // text. A change in the length of the text stops the build here.
  static_assert(sizeof banner - 1 == 52);
  std::memcpy(h.data(), banner, 52);
  // DOS takes 0x1A as the end of a text file, so typing the list to the screen stops after the
  // banner.
  h[52] = '\x1A';
  h[80] = '\x02';
  std::memcpy(h.data() + 86, "List file", 9);
  return h;
}

// An item as the mail side writes it: only the number, the service and a
// marker in the notice text are set.
std::string RawItem(int number, std::string_view service = "FAX",
                    std::string_view notice = "") {
  std::string item(kItemSize, '\0');
  // Low byte first, and negative numbers as two's complement: -2 becomes FE FF. The bytes are set
  // by hand, not through set_item_number, so the setter is not checked against itself.
  item[2] = static_cast<char>(number & 0xFF);
  item[3] = static_cast<char>((number >> 8) & 0xFF);
  std::memcpy(item.data() + 8, service.data(), service.size());
  std::memcpy(item.data() + 856, notice.data(), notice.size());
  item[2220] = 2;  // pending
  item[2233] = '\x55';  // a reserved byte the programs must carry along
  return item;
}

std::string ListFile(const std::vector<int>& numbers) {
  std::string file = ExpectedHeader();
  for (int n : numbers) file += RawItem(n);
  return file;
}

// Expects a stream that already stands behind the header, as OpenList returns it. Reading stops at
// the first nonzero result, so a cut-off last item ends the loop just as the plain end of the list
// does.
std::vector<int> ReadNumbers(dos::Stream& list) {
  std::vector<int> numbers;
  ListItem item;
  while (ReadList(list, &item) == 0) numbers.push_back(item.item_number());
  return numbers;
}

class TransitListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Undoes what an earlier test left, such as SetDebug(true). MAILHUB from the banner is the
    // name that leads the bad-header line. The list directory must be made here because the open
    // functions fail on a missing directory.
    ResetConsoleForTest();
    SetBanner("Version 1.0", "MAILHUB", " ");
    ResetSetupCacheForTest();
    dos::ClearFaults();
    site_.MakeDir("KVS/TRANSITLIST");
  }
  void TearDown() override { dos::ClearFaults(); }

  testing::TempSite site_;
};

TEST(ListFormatTest, NewHeaderBytes) {
  ListHeader header = MakeListHeader();
  EXPECT_EQ(std::string(header.begin(), header.end()), ExpectedHeader());
}

// Sets the fields through the setters and compares the whole item with bytes placed by offset, so
// a field that spills into its neighbour shows up too. Numbers are stored low byte first: 0x0304
// gives 04 at offset 4 and 03 at offset 5.
TEST(ListFormatTest, ItemFieldsSitAtTheirOffsets) {
  ListItem item;
  item.set_item_number(-2);
  item.set_attempts_left(0x0304);
  item.set_event_number(0x0506);
  item.set_connect_seconds(0xFEDC);
  item.set_page_count(0xAB);
  item.set_status(12);
  item.set_created_time(0x11223344);
  item.set_due_time(-2);
  struct Field {
    TextField field;
    size_t offset;
    size_t width;
  } fields[] = {
      {kServiceField, 8, 9},         {kFileListField, 17, 540},   {kSenderField, 557, 74},
      {kMessageRefField, 631, 80},   {kFaxNumberField, 711, 80},  {kRecipientField, 791, 65},
      {kNoticeTextField, 856, 500},  {kAuxAddress1Field, 1356, 80}, {kAuxAddress2Field, 1436, 80},
      {kFaxOptionsField, 1516, 700},
  };
  // Every text field full: width - 1 letters and the terminating NUL.
  char letter = 'a';
  // Each text is six letters longer than fits, to make set_text cut it. The service field is 9
  // wide, so of 14 letters 8 are stored and the byte at offset 16 stays NUL.
  for (const Field& f : fields) item.set_text(f.field, std::string(f.width + 5, letter++));

  std::string expected(kItemSize, '\0');
  struct Byte {
    size_t offset;
    unsigned char value;
  } bytes[] = {
      {2, 0xFE},    {3, 0xFF},    {4, 0x04},    {5, 0x03},    {6, 0x06},    {7, 0x05},
      {2216, 0xDC}, {2217, 0xFE}, {2218, 0xAB}, {2220, 12},   {2221, 0},    {2222, 0x44},
      {2223, 0x33}, {2224, 0x22}, {2225, 0x11}, {2226, 0xFE}, {2227, 0xFF}, {2228, 0xFF},
      {2229, 0xFF},
  };
  for (const Byte& b : bytes) expected[b.offset] = static_cast<char>(b.value);
  letter = 'a';
  for (const Field& f : fields) std::memset(expected.data() + f.offset, letter++, f.width - 1);
  EXPECT_EQ(std::string(item.bytes.begin(), item.bytes.end()), expected);

  // And back: a field filled to its width without a NUL ends at its width.
  std::memset(item.bytes.data() + 557, 'S', 74);
  // The byte at 631 is the first letter of the next field, so a getter that looked only for a NUL
  // would run on into it.
  EXPECT_EQ(item.sender(), std::string(74, 'S'));
  EXPECT_EQ(item.item_number(), -2);
  EXPECT_EQ(item.due_time(), -2);
  EXPECT_EQ(item.created_time(), 0x11223344);
}

TEST_F(TransitListTest, MissingListIsCreatedWithAHeaderAndHasNoItems) {
  SetDebug(true);
  ::testing::internal::CaptureStdout();
  dos::StreamPtr list = OpenList(kOutList);
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(list);
  EXPECT_TRUE(ReadNumbers(*list).empty());
  EXPECT_EQ(CloseList(std::move(list)), 0);
  EXPECT_EQ(site_.ReadFile(kOutPath), ExpectedHeader());
  EXPECT_EQ(out, std::string("  (OpenList) - New list ") + kFullOut + " created.\n");
}

// Covers a created list, a list created by appending and a failed open. Debug is off after SetUp,
// so the failure shows only in the empty stream pointer.
TEST_F(TransitListTest, DiagnosticsOnlyUnderDebug) {
  ::testing::internal::CaptureStdout();
  dos::StreamPtr created = OpenList(kOutList);
  dos::StreamPtr appended = AppendList(kInList);
  dos::StreamPtr nowhere = OpenNewList("NOSUCHDIR\\OUTLIST");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(created);
  EXPECT_TRUE(appended);
  EXPECT_FALSE(nowhere);
  EXPECT_EQ(out, "");
}

// An empty file counts as a list without items, not as a bad header, and reading it does not add
// the header that a missing list would get.
TEST_F(TransitListTest, ZeroLengthListHasNoItemsAndStaysAsItIs) {
  site_.WriteFile(kOutPath, "");
  dos::StreamPtr list = OpenList(kOutList);
  ASSERT_TRUE(list);
  EXPECT_TRUE(ReadNumbers(*list).empty());
  EXPECT_EQ(CloseList(std::move(list)), 0);
  EXPECT_EQ(site_.ReadFile(kOutPath), "");
}

TEST_F(TransitListTest, ShortHeaderIsABadList) {
  std::string damaged = ExpectedHeader().substr(0, 100);
  site_.WriteFile(kOutPath, damaged);
  std::string bad = std::string("Gateway Error: Bad Header file ") + kFullOut;
  char line[200];
  // The name is padded to 8 columns and the text to 68, which makes 79 characters and the newline.
  // The message is 57 characters long here, so 11 blanks follow it.
  std::snprintf(line, sizeof line, "%-8s - %-68s\n", "MAILHUB", bad.c_str());

  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(OpenList(kOutList));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), line);  // shown without /d too

  SetDebug(true);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(OpenList(kOutList));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string(line) + "  (OpenList) - Error: opening list " + kFullOut + ".\n");
  // A list that cannot be opened gives the same number as an empty one, and asking for it must not
  // repair or replace the damaged file.
  EXPECT_EQ(NextItemNumber(kOutList), 1);
  EXPECT_EQ(site_.ReadFile(kOutPath), damaged);
}

// Cuts the third item to 1, 1000 and 2233 bytes, the smallest, a middling and the largest
// incomplete length. A partial item must never come back as a whole one.
TEST_F(TransitListTest, TruncatedLastItemEndsTheReading) {
  for (size_t cut : {size_t{1}, size_t{1000}, kItemSize - 1}) {
    site_.WriteFile(kOutPath, ListFile({1, 2}) + RawItem(3).substr(0, cut));
    dos::StreamPtr list = OpenList(kOutList);
    ASSERT_TRUE(list);
    EXPECT_EQ(ReadNumbers(*list), (std::vector<int>{1, 2})) << cut;
  }
}

TEST_F(TransitListTest, ItemsAreReadWholeAndUnchanged) {
  std::string first = RawItem(7, "FAX", "hello");
  site_.WriteFile(kOutPath, ExpectedHeader() + first);
  dos::StreamPtr list = OpenList(kOutList);
  ASSERT_TRUE(list);
  ListItem item;
  ASSERT_EQ(ReadList(*list, &item), 0);
  EXPECT_EQ(std::string(item.bytes.begin(), item.bytes.end()), first);
  EXPECT_EQ(item.service(), "FAX");
  EXPECT_EQ(item.notice_text(), "hello");
  EXPECT_EQ(item.status(), kStatusPending);
  EXPECT_EQ(ReadList(*list, &item), -1);
}

// The last item decides, not the highest number: 5, 9, 7 gives 8, not 10. The number is signed, so
// -3 is followed by -2, and a list without items starts at 1.
TEST_F(TransitListTest, NextItemNumberIsLastPlusOne) {
  struct Case {
    std::vector<int> numbers;
    int next;
  } cases[] = {{{5, 9, 7}, 8}, {{}, 1}, {{1}, 2}, {{-3}, -2}};
  for (const Case& c : cases) {
    site_.WriteFile(kOutPath, ListFile(c.numbers));
    EXPECT_EQ(NextItemNumber(kOutList), c.next);
  }
  site_.WriteFile(kOutPath, "");
  EXPECT_EQ(NextItemNumber(kOutList), 1);
}

TEST_F(TransitListTest, NextItemNumberOfAMissingListCreatesIt) {
  EXPECT_EQ(NextItemNumber(kInList), 1);
  EXPECT_EQ(site_.ReadFile("KVS/TRANSITLIST/INLIST"), ExpectedHeader());
}

// The usual way to change an item: copy the list item by item, altering the one wanted. The stale
// .TMP file must be emptied by OpenNewList, or its text would end up in the new list. Reading and
// writing at once works because the two streams are on different files.
TEST_F(TransitListTest, RewriteKeepsEveryItemInOrder) {
  site_.WriteFile(kOutPath, ListFile({5, 9, 7}));
  site_.WriteFile(kTmpPath, "left over from a run that stopped");
  dos::StreamPtr in = OpenList(kOutList);
  dos::StreamPtr out = OpenNewList(kOutList);
  ASSERT_TRUE(in);
  ASSERT_TRUE(out);
  ListItem item;
  while (ReadList(*in, &item) == 0) {
    if (item.item_number() == 9) {
      item.set_status(kStatusSent);
      item.set_text(kNoticeTextField, "Confirmed");
    }
    ASSERT_EQ(WriteList(*out, item), 0);
  }
  EXPECT_EQ(CloseList(std::move(in)), 0);
  EXPECT_EQ(CloseList(std::move(out)), 0);
  ASSERT_EQ(ReplaceList(kOutList), 0);

  std::string changed = RawItem(9, "FAX", "Confirmed");
  // Sent is stored as 0. The other bytes, the reserved 0x55 at the end among them, must come
  // through the copy unchanged.
  changed[2220] = 0;
  EXPECT_EQ(site_.ReadFile(kOutPath), ExpectedHeader() + RawItem(5) + changed + RawItem(7));
  EXPECT_FALSE(site_.Exists(kTmpPath));
}

// A failed rename must leave both files whole. The injected fault is used up by the first
// ReplaceList, so the second one goes through, and the result holds only the new item: 246 + 2234
// = 2480 bytes.
TEST_F(TransitListTest, FailedReplaceKeepsTheOldList) {
  std::string old_list = ListFile({1, 2});
  site_.WriteFile(kOutPath, old_list);
  dos::StreamPtr out = OpenNewList(kOutList);
  ASSERT_TRUE(out);
  ListItem item;
  item.set_item_number(3);
  ASSERT_EQ(WriteList(*out, item), 0);
  ASSERT_EQ(CloseList(std::move(out)), 0);

  dos::InjectFault(dos::FaultOp::kRename, EIO);
  EXPECT_EQ(ReplaceList(kOutList), -1);
  EXPECT_EQ(site_.ReadFile(kOutPath), old_list);
  EXPECT_EQ(site_.ReadFile(kTmpPath),
            ExpectedHeader() + std::string(item.bytes.begin(), item.bytes.end()));

  // The replacement is still there for a later attempt.
  EXPECT_EQ(ReplaceList(kOutList), 0);
  EXPECT_EQ(site_.ReadFile(kOutPath).size(), kHeaderSize + kItemSize);
}

// With no .TMP file to move, ReplaceList must fail before it touches the list; deleting the old
// list first would lose it here.
TEST_F(TransitListTest, ReplaceWithoutReplacementFails) {
  std::string old_list = ListFile({1});
  site_.WriteFile(kOutPath, old_list);
  EXPECT_EQ(ReplaceList(kOutList), -1);
  EXPECT_EQ(site_.ReadFile(kOutPath), old_list);
}

TEST_F(TransitListTest, OpenNewListFailures) {
  SetDebug(true);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(OpenNewList("NOSUCHDIR\\OUTLIST"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  (OpenNewList) - Error: opening new list C:\\KVS\\NOSUCHDIR\\OUTLIST.TMP.\n");

  // The replacement's header waits in the stream's buffer, so a disk that
  // cannot take it fails the list when it is closed (there is no LOG
  // directory for the note here, which /d tells too).
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC);
  ::testing::internal::CaptureStdout();
  dos::StreamPtr list = OpenNewList(kOutList);
  ASSERT_TRUE(list);
  EXPECT_EQ(CloseList(std::move(list)), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  (WriteList) - Error: writing record on list.\n"
            "  (writelog) UNABLE TO OPEN LOG FILE\n");
}

TEST_F(TransitListTest, OpenListCreateFailures) {
  SetDebug(true);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(OpenList("NOSUCHDIR\\OUTLIST"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  (OpenList) - Error: opening new list C:\\KVS\\NOSUCHDIR\\OUTLIST.\n");

  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(OpenList(kOutList));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string("  (OpenList) - Error: writing header in new list ") + kFullOut + ".\n");
  // No half-made list is left behind to be a bad list on the next run.
  EXPECT_FALSE(site_.Exists(kOutPath));
}

// A missing list and an empty one are treated alike, down to the message that the list was
// created. The item must follow directly behind the new header.
TEST_F(TransitListTest, AppendListWritesAHeaderToANewOrEmptyList) {
  SetDebug(true);
  for (bool exists_empty : {false, true}) {
    if (exists_empty) site_.WriteFile("KVS/TRANSITLIST/INLIST", "");
    ::testing::internal::CaptureStdout();
    dos::StreamPtr list = AppendList(kInList);
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(list);
    EXPECT_EQ(out, "  (AppendList) - New list C:\\KVS\\TRANSITLIST\\INLIST created.\n");
    ListItem item;
    item.bytes[2] = 1;
    ASSERT_EQ(WriteList(*list, item), 0);
    ASSERT_EQ(CloseList(std::move(list)), 0);
    EXPECT_EQ(site_.ReadFile("KVS/TRANSITLIST/INLIST"),
              ExpectedHeader() + std::string(item.bytes.begin(), item.bytes.end()));
    dos::DeleteFile("TRANSITLIST\\INLIST");
  }
}

TEST_F(TransitListTest, AppendListAddsBehindTheLastItem) {
  site_.WriteFile("KVS/TRANSITLIST/INLIST", ListFile({1, 2}));
  SetDebug(true);
  ::testing::internal::CaptureStdout();
  dos::StreamPtr list = AppendList(kInList);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(list);
  ListItem item;
  // NextItemNumber opens the list a second time while the append stream is still open. It finds 2
  // as the last number and gives 3, so after the close the next number is 4.
  item.set_item_number(static_cast<int16_t>(NextItemNumber(kInList)));
  ASSERT_EQ(WriteList(*list, item), 0);
  ASSERT_EQ(CloseList(std::move(list)), 0);
  EXPECT_EQ(NextItemNumber(kInList), 4);
  EXPECT_EQ(site_.ReadFile("KVS/TRANSITLIST/INLIST").size(), kHeaderSize + 3 * kItemSize);
}

TEST_F(TransitListTest, AppendListFailures) {
  SetDebug(true);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(AppendList("NOSUCHDIR\\INLIST"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  (AppendList) - Error: opening list C:\\KVS\\NOSUCHDIR\\INLIST.\n");

  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(AppendList(kInList));
  // This one names the list as it was passed.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  (AppendList) - Error: writing list header TRANSITLIST\\INLIST.\n");
}

TEST_F(TransitListTest, AppendListStartsBehindTheLastWholeItem) {
  // What an append that was cut short (a full disk, a crash) left behind is
  // no item any reader can read; items appended behind it would all be read
  // out of step, so they go where it began.
  struct Case {
    std::string before;
    std::vector<int> after;
  } cases[] = {
      {ListFile({1, 2}) + RawItem(3).substr(0, 1000), {1, 2, 9}},
      {ListFile({1}) + RawItem(2).substr(0, 1), {1, 9}},
      {ExpectedHeader().substr(0, 100), {9}},  // a header cut short gets a whole one
      {ListFile({1, 2}), {1, 2, 9}},
  };
  // In the first case the file is 5714 bytes long, and the new item must begin at 4714, behind two
  // whole items. The size check at the end shows that no leftover bytes remain, which the numbers
  // alone could not prove.
  for (const Case& c : cases) {
    site_.WriteFile("KVS/TRANSITLIST/INLIST", c.before);
    dos::StreamPtr list = AppendList(kInList);
    ASSERT_TRUE(list);
    ListItem item;
    item.set_item_number(9);
    ASSERT_EQ(WriteList(*list, item), 0);
    ASSERT_EQ(CloseList(std::move(list)), 0);
    dos::StreamPtr in = OpenList(kInList);
    ASSERT_TRUE(in);
    EXPECT_EQ(ReadNumbers(*in), c.after) << c.before.size();
    EXPECT_EQ(site_.ReadFile("KVS/TRANSITLIST/INLIST").size(),
              kHeaderSize + c.after.size() * kItemSize);
  }
}

TEST_F(TransitListTest, AppendListThatCannotWriteTheWholeHeaderLeavesTheListEmpty) {
  // The disk takes only part of the header: a list holding that part would
  // have a bad header on every later run, and items appended to it would be
  // read out of step.
  site_.WriteFile("KVS/TRANSITLIST/INLIST", "");
  // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
  // it lets the write fail with an error that AppendList can handle.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Of the 246 header bytes only 100 fit. Only the soft limit is lowered, since an ordinary
  // process may raise that again up to the hard limit.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  dos::StreamPtr list = AppendList(kInList);
  // The limit holds for each file the process writes, so it goes back before the results are
  // checked.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  EXPECT_FALSE(list);
  EXPECT_EQ(site_.ReadFile("KVS/TRANSITLIST/INLIST"), "");

  // The next run finds the empty list it had and makes it whole.
  list = AppendList(kInList);
  ASSERT_TRUE(list);
  ASSERT_EQ(CloseList(std::move(list)), 0);
  EXPECT_EQ(site_.ReadFile("KVS/TRANSITLIST/INLIST"), ExpectedHeader());
}

// The administrator the write-error note goes to, and somewhere to log it.
void SetUpAdministrator(const testing::TempSite& site) {
  // The setup file has a header of the same size as a list, then one record of 1150 bytes. The
  // name sits at offset 110 of that record.
  std::string adm(kHeaderSize + 1150, '\0');
  std::memcpy(adm.data() + kHeaderSize + 110, "Postmaster", 10);
  site.WriteFile("KVS/SETUP/ADM.WDP", adm);
  site.MakeDir("KVS/LOG");
}

const char kWriteError[] = "  (WriteList) - Error: writing record on list.\n";
const char kWriteErrorOnDisk[] = "  (WriteList) - Error: writing record on list.\r\n";

// Lets a test ask for exactly one report, where a plain find would also accept two. The search
// resumes one character further on, so overlapping matches count as well.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(TransitListTest, FailedWriteIsReportedAlwaysAndLogged) {
  SetUpAdministrator(site_);
  site_.WriteFile(kOutPath, ListFile({1, 2, 3}));
  dos::StreamPtr out = OpenNewList(kOutList);
  ASSERT_TRUE(out);
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC);  // the disk fills up

  ::testing::internal::CaptureStdout();
  ListItem item;
  item.set_text(kServiceField, "fax");
  int failed_at = -1;
  // The stream takes items into its buffer first, so the write that fails may come several items
  // after the fault was set. 200 items are 446800 bytes, and the loop stops at the first failure.
  for (int i = 0; i < 200 && failed_at < 0; ++i) {
    item.set_item_number(static_cast<int16_t>(i));
    if (WriteList(*out, item) != 0) failed_at = i;
  }
  EXPECT_EQ(CloseList(std::move(out)), -1);
  std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_GE(failed_at, 0) << "no write failed";
  EXPECT_EQ(console, kWriteError);  // once, without /d, not again at closing
  std::string log = site_.ReadFile("KVS/LOG/TRACE.LOG");
  EXPECT_EQ(Count(log, std::string(" TO ADMIN: Postmaster\r\n\r\n ") + kWriteErrorOnDisk), 1u)
      << log;
  // The service was set as "fax" but is logged in capitals, behind 32 blanks.
  EXPECT_NE(log.find(")" + std::string(32, ' ') + "FAX\r\n"), std::string::npos) << log;
  EXPECT_EQ(site_.ReadFile(kOutPath), ListFile({1, 2, 3}));
}

TEST_F(TransitListTest, ItemsLostAtClosingAreReported) {
  SetUpAdministrator(site_);
  dos::StreamPtr out = OpenNewList(kOutList);
  ASSERT_TRUE(out);
  ListItem item;
  ASSERT_EQ(WriteList(*out, item), 0);  // still in the stream's buffer
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CloseList(std::move(out)), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kWriteError);
  EXPECT_EQ(Count(site_.ReadFile("KVS/LOG/TRACE.LOG"), kWriteErrorOnDisk), 1u);
}

// The note has nowhere to go here: there is neither a setup file nor a LOG directory. The console
// line must still appear, and alone, because the complaint about the log file is shown only under
// debug.
TEST_F(TransitListTest, FailedWriteWithoutAdministratorOrLogStillReports) {
  dos::StreamPtr out = OpenNewList(kOutList);
  ASSERT_TRUE(out);
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, -1);
  ::testing::internal::CaptureStdout();
  ListItem item;
  int result = 0;
  for (int i = 0; i < 200 && result == 0; ++i) result = WriteList(*out, item);
  EXPECT_EQ(CloseList(std::move(out)), -1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kWriteError);
}

}  // namespace
}  // namespace faxgate
