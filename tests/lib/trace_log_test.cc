/*
 * Checks the trace log byte by byte: the layout of an entry, the cutting of long texts, appending,
 * and what happens when the log cannot be opened or written. writelog does the writing and changes
 * the entry it is given; LogItemNotice and LogToAdmin build an entry from a list item or a note
 * and end in the same layout. A fixed clock, the UTC zone and the banner name make the expected
 * text constant, and each test starts with a fresh site that already has the log directory.
 */
#include "lib/trace_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos/clock.h"
#include "dos/faults.h"
#include "lib/console.h"
#include "lib/setup_store.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

const char kLogPath[] = "KVS/LOG/TRACE.LOG";
// Defined ahead of kMailhubFaxHead, which is built from it; namespace-scope strings in one file
// are initialised in the order they are written.
const std::string kDashes(74, '-');
// Wed Jun 30 21:49:08 1993 UTC.
constexpr std::time_t kMoment = 741476948;
// The dashed line, time line and empty line that open an ordinary FAX entry
// from mailhub at that moment.
const std::string kMailhubFaxHead = kDashes + "\r\n" + " Wed Jun 30 21:49:08 1993   (mailhub )" +
                                    std::string(32, ' ') + "FAX\r\n\r\n";

class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    dos::SetClockForTest([] { return kMoment; });
    ResetConsoleForTest();
    SetBanner("Version 1.0", "MAILHUB", " ");
    // Without this, an administrator read from one test's site could still be known in the next,
    // where no such file exists.
    ResetSetupCacheForTest();
    dos::ClearFaults();
    // The directory has to be made here because writelog does not create it.
    site_.MakeDir("KVS/LOG");
  }
  void TearDown() override {
    dos::SetClockForTest(nullptr);
    // An injected fault that was not used up must not hit the next test's writes.
    dos::ClearFaults();
  }

  std::string Log() const { return site_.ReadFile(kLogPath); }

  testing::TempSite site_;
};

TEST_F(TraceLogTest, OrdinaryEntryLayout) {
  TraceEntry entry{.kind = 1, .direction = 0, .source = 1, .to_admin = 0,
                   .address = "bob@site", .service = "fax", .text = "Hello\nthere\n"};
  ASSERT_EQ(writelog(&entry), 0);
  // Line feeds become CR LF, and the single space in front belongs to the text as a whole: the
  // second line, "there", starts at the margin.
  EXPECT_EQ(Log(), kMailhubFaxHead +
                       "  TO: bob@site\r\n"
                       "\r\n"
                       " Hello\r\nthere\r\n");
  EXPECT_EQ(entry.service, "FAX");  // turned into capitals in place
}

TEST_F(TraceLogTest, NoticeEntryLayout) {
  TraceEntry entry{.kind = 0, .direction = 1, .source = 1, .to_admin = 0,
                   .address = "(Ann) ann@site", .service = "fax", .text = "Sent\n"};
  ASSERT_EQ(writelog(&entry), 0);
  // Kind 0 adds the NOTICE tag without moving the service: 10 spaces, 6 letters and 16 spaces fill
  // the same 32 columns that are blank in an ordinary entry.
  EXPECT_EQ(Log(), kDashes + "\r\n" +
                       " Wed Jun 30 21:49:08 1993   (mailhub )          NOTICE" +
                       std::string(16, ' ') + "FAX\r\n"
                       "\r\n"
                       "  FROM: (Ann) ann@site\r\n"
                       "\r\n"
                       " Sent\r\n");
}

TEST_F(TraceLogTest, TimeTakesTwoColumnsForTheDay) {
  dos::SetClockForTest([] { return std::time_t{1709622249}; });  // Tue Mar  5 07:04:09 2024
  TraceEntry entry{.service = "FAX", .text = "x\n"};
  ASSERT_EQ(writelog(&entry), 0);
  // 74 dashes and CR LF take the first 76 bytes; the 26 after them are the 24 characters of the
  // time with a space on either side.
  EXPECT_EQ(Log().substr(76, 26), " Tue Mar  5 07:04:09 2024 ");
}

TEST_F(TraceLogTest, TagsAndLabels) {
  // The source picks the name in brackets, padded to 8. Direction 1 gives FROM even when to_admin
  // is set, as the row for source 3 shows; to_admin changes the label only when the direction is
  // 0.
  struct Case {
    int16_t source;
    int16_t direction;
    int16_t to_admin;
    const char* tag_line_start;
    const char* address_line;
  } cases[] = {
      {0, 0, 1, " Wed Jun 30 21:49:08 1993   (hdrsift )", "  TO ADMIN: a\r\n"},
      {1, 0, 0, " Wed Jun 30 21:49:08 1993   (mailhub )", "  TO: a\r\n"},
      {2, 1, 0, " Wed Jun 30 21:49:08 1993   (xrecv   )", "  FROM: a\r\n"},
      {3, 1, 1, " Wed Jun 30 21:49:08 1993   (xsend   )", "  FROM: a\r\n"},
      {4, 0, 0, " Wed Jun 30 21:49:08 1993   (mailward)", "  TO: a\r\n"},
  };
  for (const Case& c : cases) {
    // Entries are appended, so the log is emptied before each case to leave just one to compare.
    site_.WriteFile(kLogPath, "");
    TraceEntry entry{.kind = 1, .direction = c.direction, .source = c.source,
                     .to_admin = c.to_admin, .address = "a", .service = "", .text = "t\n"};
    ASSERT_EQ(writelog(&entry), 0);
    // The service is aligned to the right: FAX has 32 spaces before it, and an empty service
    // leaves all 35 columns blank.
    std::string expected = kDashes + "\r\n" + c.tag_line_start + std::string(35, ' ') +
                           "\r\n\r\n" + c.address_line + "\r\n t\r\n";
    EXPECT_EQ(Log(), expected) << "source " << c.source;
  }
}

TEST_F(TraceLogTest, EntriesAreAppended) {
  TraceEntry first{.service = "FAX", .text = "one\n"};
  TraceEntry second{.service = "FAX", .text = "two\n"};
  ASSERT_EQ(writelog(&first), 0);
  std::string after_first = Log();
  ASSERT_EQ(writelog(&second), 0);
  std::string log = Log();
  // Guards the substr calls below and shows that the second entry did not replace the first.
  ASSERT_GT(log.size(), after_first.size());
  EXPECT_EQ(log.substr(0, after_first.size()), after_first);
  EXPECT_EQ(log.substr(log.size() - 6), " two\r\n");
}

TEST_F(TraceLogTest, TextsAreCutToTheirWidths) {
  TraceEntry entry{.address = std::string(100, 'a'), .service = "faxservice",
                   .text = std::string(600, 't')};
  ASSERT_EQ(writelog(&entry), 0);
  // The cuts are made in the caller's entry, not just in the file: 64 characters of address, 8 of
  // service and 499 of text.
  EXPECT_EQ(entry.address, std::string(64, 'a'));
  EXPECT_EQ(entry.service, "FAXSERVI");
  EXPECT_EQ(entry.text.size(), 499u);
  std::string log = Log();
  EXPECT_NE(log.find("  TO: " + std::string(64, 'a') + "\r\n"), std::string::npos);
  // 501 bytes are the line feed before the text, its leading space and 499 characters. No line
  // break is added to a text that has none.
  EXPECT_EQ(log.substr(log.size() - 501), "\n " + std::string(499, 't'));

  // A text that ends in a line break keeps it when cut.
  TraceEntry ended{.service = "FAX", .text = std::string(600, 'e') + "\n"};
  ASSERT_EQ(writelog(&ended), 0);
  // The line break counts towards the 499, so one more character of the text gives way to it: 498
  // and the break. In the file the break becomes CR LF, which makes the tail 502 bytes long.
  EXPECT_EQ(ended.text, std::string(498, 'e') + "\n");
  log = Log();
  EXPECT_EQ(log.substr(log.size() - 502), "\n " + std::string(498, 'e') + "\r\n");
}

TEST_F(TraceLogTest, MissingLogDirectoryFailsQuietlyUnlessDebugging) {
  std::filesystem::remove_all(site_.Host("KVS/LOG"));
  TraceEntry entry{.service = "FAX", .text = "x\n"};
  ::testing::internal::CaptureStdout();
  // Called twice to show that repeated failures stay silent too; the return value is the only
  // sign.
  EXPECT_EQ(writelog(&entry), -1);
  EXPECT_EQ(writelog(&entry), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  SetDebug(true);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(writelog(&entry), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  (writelog) UNABLE TO OPEN LOG FILE\n");
  EXPECT_FALSE(site_.Exists("KVS/LOG"));
}

TEST_F(TraceLogTest, WriteFailureIsShown) {
  // The log opens normally and the write then fails as on a full disk. Unlike a failed open, this
  // is shown without debug mode.
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC);
  TraceEntry entry{.service = "FAX", .text = "x\n"};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(writelog(&entry), -1);
  char line[100];
  std::snprintf(line, sizeof line, "%-8s - %-68s\n", "MAILHUB", "ERROR: LOG WRITE");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), line);
}

// Builds a list item holding just the three fields that the notice entry uses. Lengths are not
// checked, so a caller must keep each text within its field. No terminator is copied either: a
// short text ends only because the bytes after it are zero.
ListItem NoticeItem(std::string_view sender, std::string_view service, std::string_view notice) {
  ListItem item;
  // The fields are put by hand at their offsets.
  std::memcpy(item.bytes.data() + 557, sender.data(), sender.size());
  std::memcpy(item.bytes.data() + 8, service.data(), service.size());
  std::memcpy(item.bytes.data() + 856, notice.data(), notice.size());
  return item;
}

TEST_F(TraceLogTest, ItemNoticeComesFromTheSenderWithBarsAsLineBreaks) {
  // The bar becomes a line break and a final one is added. The service is turned into capitals,
  // and the entry has the ordinary head without the NOTICE tag.
  ASSERT_EQ(LogItemNotice(NoticeItem("(Ann) ann@site", "fax", "Sent to 555|after 2 attempts")), 0);
  EXPECT_EQ(Log(), kMailhubFaxHead +
                       "  FROM: (Ann) ann@site\r\n"
                       "\r\n"
                       " Sent to 555\r\nafter 2 attempts\r\n");
}

// Turning bars into line breaks is the work of LogItemNotice; writelog leaves them as they are.
TEST_F(TraceLogTest, BarsKeptWhenWrittenDirectly) {
  TraceEntry entry{.service = "FAX", .text = "one|two\n"};
  ASSERT_EQ(writelog(&entry), 0);
  std::string log = Log();
  EXPECT_EQ(log.substr(log.size() - 10), " one|two\r\n");
}

TEST_F(TraceLogTest, LongSenderIsCutTo64Characters) {
  std::string sender(73, 's');
  sender[63] = 'L';  // the last one kept
  ASSERT_EQ(LogItemNotice(NoticeItem(sender, "FAX", "n")), 0);
  // The line break right after the 64th character proves the exact cut: one character fewer would
  // lose the L, one more would put an s behind it.
  EXPECT_NE(Log().find("  FROM: " + sender.substr(0, 64) + "\r\n"), std::string::npos) << Log();
}

TEST_F(TraceLogTest, FullNoticeKeepsItsLineBreak) {
  // With the added line break the text would be 500 characters, one too many, so the last n is
  // dropped and the break stays.
  ASSERT_EQ(LogItemNotice(NoticeItem("a", "FAX", std::string(499, 'n'))), 0);
  std::string log = Log();
  EXPECT_EQ(log.substr(log.size() - 502), "\n " + std::string(498, 'n') + "\r\n");
}

TEST_F(TraceLogTest, NoteToTheAdministrator) {
  // A setup file of 1396 zero bytes with the name put at offset 356; the zero after it ends the
  // name. It must be in place before the first note is logged.
  std::string adm(246 + 1150, '\0');
  std::memcpy(adm.data() + 246 + 110, "Postmaster", 10);
  site_.WriteFile("KVS/SETUP/ADM.WDP", adm);
  ASSERT_EQ(LogToAdmin("fax", "No FAX service"), 0);
  // This note already ends in a line break and gets no second one, while the note before it has
  // one added.
  ASSERT_EQ(LogToAdmin("fax", "Already broken\n"), 0);
  std::string entry = kMailhubFaxHead + "  TO ADMIN: Postmaster\r\n\r\n ";
  EXPECT_EQ(Log(), entry + "No FAX service\r\n" + entry + "Already broken\r\n");
}

TEST_F(TraceLogTest, NoteWithoutAdministratorHasNoAddress) {
  // With no setup file the note is still logged and the call succeeds; the label is written with
  // nothing after it but its space.
  ASSERT_EQ(LogToAdmin("FAX", "note"), 0);
  EXPECT_NE(Log().find("\r\n  TO ADMIN: \r\n\r\n note\r\n"), std::string::npos) << Log();
}

}  // namespace
}  // namespace faxgate
