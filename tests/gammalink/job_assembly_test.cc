// Fax job assembly: page files, page list and cover page of one item.
#include "gammalink/job_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/clock.h"
#include "lib/console.h"
#include "lib/setup_store.h"
#include "lib/timetext.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::gammalink {
namespace {

using faxgate::testing::GammaSite;
using Words = std::vector<std::string>;

// A page-list line for a first page file of the site.
std::string ListLine(const std::string& page) { return "C:\\KVS\\OUTGOING\\" + page + "              \r\n"; }

// Each test gets its own site with a default setup and two text attachments, and calls the
// assembly in this process rather than through the whole program. Tests then compare the returned
// status, the page list, the files under KVS and the recorded program calls.
class JobAssemblyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsoleForTest();
    SetBanner("Version 2.3", "MAILHUB", " ");
    ResetSetupCacheForTest();
    // A fixed clock makes the DATE line of the cover and the date a test formats for itself agree,
    // even when a minute passes between the two.
    dos::SetClockForTest([] { return static_cast<std::time_t>(1772719620); });
    g_.WriteSetup(GammaSite::DefaultSetup());
    pass_.gateway_root = "C:\\KVS";
    g_.Write("KVS/A.TXT", "attachment a\n");
    g_.Write("KVS/B.TXT", "attachment b\n");
  }
  // The clock override lives outside the fixture, so it has to be dropped here or it would reach
  // tests that run later in the same process.
  void TearDown() override { dos::SetClockForTest(nullptr); }

  // Returns the assembly's status and leaves the path of the page list in list. Console output
  // goes to out_, which holds just the latest call's text. The capture must end before the return,
  // since gtest allows one stdout capture at a time.
  int Assemble(const ListItem& item, std::string* list) {
    ::testing::internal::CaptureStdout();
    int status = AssembleFaxJob(pass_, item, list);
    out_ = ::testing::internal::GetCapturedStdout();
    return status;
  }

  GammaSite g_;
  PassContext pass_;
  std::string out_;
};

TEST_F(JobAssemblyTest, CoverPageOfVariantOneWithGraphicsAndTwoAttachments) {
  g_.Write("KVS/TOP.TIF", "top");
  g_.Write("KVS/BANNER.TXT", "banner");
  ListItem item = GammaSite::FaxItem(7, "A.TXT,B.TXT", "");
  std::string list;
  ASSERT_EQ(Assemble(item, &list), 0) << out_;
  EXPECT_EQ(list, "C:\\KVS\\OUTGOING\\WP000001.LST");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/WP000001.LST"),
            ListLine("F001P001.TIF") + ListLine("F002P001.TIF") + ListLine("F003P001.TIF"));
  // Outside quality mode a text attachment is copied under its page name without conversion, which
  // is why the banner accounts for the single program call below.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F002P001.TIF"), "attachment a\n");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F003P001.TIF"), "attachment b\n");
  // The banner becomes BOTTOM.TIF with the logo font; TOP.TIF is used as it is.
  auto calls = g_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Words{"FAXW.EXE", "-e1", "-c0", "-i6", "-n66", "-x2", "-v0", "-f0", "-n0", "-t1",
                             "-b1", "BANNER.TXT", "BOTTOM.TIF"}));
  std::string date;
  FormatNow(&date, 0);
  const std::string rule = "            _____________________________________________________";
  // Each graphics reference is a full DOS path between @/ and @/. The top one has a line of its
  // own; the bottom one ends the text with no line end after it.
  std::string cover = "@/C:\\KVS\\TOP.TIF@/\r\n" + rule + "\r\n\r\n" +
                      "                 TO:    Jane Roe\r\n"
                      "                        Fax:  01 234 56 78\r\n"
                      "               FROM:    John Smith\r\n"
                      "                        Fax:   +41 1 234 56 78\r\n"
                      "                        Voice: +41 1 234 56 00\r\n"
                      "               DATE:    " + date + "\r\n" + rule + "\r\n\r\n" +
                      "@/C:\\KVS\\BOTTOM.TIF@/";
  EXPECT_EQ(g_.Read("KVS/COVER.DOC"), cover);
  // Outside quality mode the cover is the text itself, references and all.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F001P001.TIF"), cover);
  EXPECT_NE(out_.find("Preparing cover page"), std::string::npos);
}

TEST_F(JobAssemblyTest, QualityModeCountsPagesAndConvertsTheCover) {
  pass_.quality = true;
  g_.Board("A.TXT.PAGES", "3");
  g_.Board("B.TXT.PAGES", "2");
  g_.Write("KVS/EOM", "end of message\n");  // not added in quality mode
  ListItem item = GammaSite::FaxItem(7, "A.TXT,B.TXT", "P1");
  std::string list;
  ASSERT_EQ(Assemble(item, &list), 0);
  // One cover page plus 3 and 2 attachment pages gives 6.
  EXPECT_NE(g_.Read("KVS/COVER.DOC").find("               PAGE:    1 of 6 \r\n"), std::string::npos);
  // No graphics: neither line is written.
  EXPECT_EQ(g_.Read("KVS/COVER.DOC").find("@/"), std::string::npos);
  auto calls = g_.CallsOf("FAXW.EXE");
  ASSERT_EQ(calls.size(), 3u);
  // The cover is converted last, because its text needs the page counts of both attachments. The
  // last two arguments are source and target, relative to the gateway root.
  EXPECT_EQ(calls[2][calls[2].size() - 2], "COVER.DOC");
  EXPECT_EQ(calls[2].back(), "OUTGOING\\F001P001.TIF");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/WP000001.LST"),
            ListLine("F001P001.TIF") + ListLine("F002P001.TIF") + ListLine("F003P001.TIF"));
}

// Page files and page lists are numbered separately: with F001 and WP000001 both taken, the job
// gets F002 and WP000002 and leaves the other job's page as it was.
TEST_F(JobAssemblyTest, NoCoverTakesTheFirstFreeNumberAndNoCoverText) {
  g_.Write("KVS/OUTGOING/F001P001.TIF", "other job");
  g_.Write("KVS/OUTGOING/WP000001.LST", "other list");
  ListItem item = GammaSite::FaxItem(7, "A.TXT", "P0");
  std::string list;
  ASSERT_EQ(Assemble(item, &list), 0);
  EXPECT_EQ(list, "C:\\KVS\\OUTGOING\\WP000002.LST");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/WP000002.LST"), ListLine("F002P001.TIF"));
  EXPECT_FALSE(g_.Exists("KVS/COVER.DOC"));
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F001P001.TIF"), "other job");
}

TEST_F(JobAssemblyTest, LaterNumbersSkipPagesOfOtherJobs) {
  struct Case {
    std::vector<int> existing;
    Words lines;
  };
  // Each page takes the next free number above the previous one. With 2 and 4 taken, the cover
  // gets 1, A gets 3 and B gets 5. A high number in use, such as 998, does not push the start
  // upwards.
  const std::vector<Case> cases = {
      {{1, 2}, {"F003P001.TIF", "F004P001.TIF", "F005P001.TIF"}},
      {{2, 4}, {"F001P001.TIF", "F003P001.TIF", "F005P001.TIF"}},
      {{998}, {"F001P001.TIF", "F002P001.TIF", "F003P001.TIF"}},
  };
  for (const Case& c : cases) {
    // A new site per case keeps OUTGOING free of the previous case's pages, so the list is
    // WP000001 every time. pass_ still fits, as it holds only the DOS path.
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    g.Write("KVS/A.TXT", "a");
    g.Write("KVS/B.TXT", "b");
    for (int n : c.existing) {
      char name[64];
      std::snprintf(name, sizeof name, "KVS/OUTGOING/F%03dP001.TIF", n);
      g.Write(name, "other");
    }
    std::string list;
    ASSERT_EQ(Assemble(GammaSite::FaxItem(7, "A.TXT,B.TXT", "P1"), &list), 0);
    std::string expected;
    for (const std::string& l : c.lines) expected += ListLine(l);
    EXPECT_EQ(g.Read("KVS/OUTGOING/WP000001.LST"), expected);
  }
}

TEST_F(JobAssemblyTest, NumbersRunOutAfter999) {
  for (int n = 1; n <= 997; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "KVS/OUTGOING/F%03dP001.TIF", n);
    g_.Write(name, "other");
  }
  // 998 and 999 are free: cover and A take them, B finds nothing.
  std::string list;
  EXPECT_EQ(Assemble(GammaSite::FaxItem(7, "A.TXT,B.TXT", "P1"), &list), kNoFreeFaxNumber);
  // The list keeps the lines written before the numbers ran out. The cover's number is reserved
  // first but its text is made last, so no cover exists yet.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/WP000001.LST"), ListLine("F998P001.TIF") + ListLine("F999P001.TIF"));
  EXPECT_FALSE(g_.Exists("KVS/COVER.DOC"));
  // With a number freed below, the job starts there and goes on above.
  std::remove(g_.site().Host("KVS/OUTGOING/F005P001.TIF").c_str());
  // F999 holds the copy of A from the failed run. F998 needs no removal: it was reserved for a
  // cover that was never written.
  std::remove(g_.site().Host("KVS/OUTGOING/F999P001.TIF").c_str());
  EXPECT_EQ(Assemble(GammaSite::FaxItem(8, "A.TXT,B.TXT", "P1"), &list), 0);
  EXPECT_EQ(g_.Read("KVS/OUTGOING/WP000002.LST"),
            ListLine("F005P001.TIF") + ListLine("F998P001.TIF") + ListLine("F999P001.TIF"));
}

TEST_F(JobAssemblyTest, LogoIsConvertedOnceForItsVariant) {
  g_.Write("KVS/LOGO2.PCX", "logo");
  std::string list;
  ASSERT_EQ(Assemble(GammaSite::FaxItem(7, "A.TXT", "P2"), &list), 0);
  auto calls = g_.CallsOf("FAXC.EXE");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Words{"FAXC.EXE", "-b1", "-y2", "-f0", "-v2", "LOGO2.PCX", "TOP2.TIF"}));
  EXPECT_EQ(g_.Read("KVS/COVER.DOC").rfind("@/C:\\KVS\\TOP2.TIF@/\r\n", 0), 0u);
  // With the first job's calls cleared, any FAXC.EXE call found below would belong to the second
  // job, which should reuse TOP2.TIF.
  g_.ClearCalls();
  ASSERT_EQ(Assemble(GammaSite::FaxItem(8, "A.TXT", "P2"), &list), 0);
  EXPECT_TRUE(g_.CallsOf("FAXC.EXE").empty());
}

TEST_F(JobAssemblyTest, TrailingPageIsAddedOutsideQualityMode) {
  g_.Write("KVS/EOM", "@/C:\\KVS\\SIGN.TIF@/\n");
  std::string list;
  ASSERT_EQ(Assemble(GammaSite::FaxItem(7, "A.TXT", "P0"), &list), 0);
  EXPECT_EQ(g_.Read("KVS/OUTGOING/WP000001.LST"), ListLine("F001P001.TIF") + ListLine("F002P001.TIF"));
  // The gateway's own page keeps its graphics reference.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F002P001.TIF"), "@/C:\\KVS\\SIGN.TIF@/\n");
}

TEST_F(JobAssemblyTest, FailingAttachmentStopsTheJob) {
  g_.Write("KVS/C.PS", "ps");
  g_.Write("KVS/D.PS", "ps");
  g_.Board("C.PS.RC", "4");
  std::string list;
  // The converter's exit code 4 comes back as the job's status. C.PS is already listed as F003
  // because its line is written before the conversion; D.PS gets neither a number nor a call.
  EXPECT_EQ(Assemble(GammaSite::FaxItem(7, "A.TXT,C.PS,D.PS", "P1"), &list), 4);
  EXPECT_EQ(list, "C:\\KVS\\OUTGOING\\WP000001.LST");
  EXPECT_EQ(g_.CallsOf("FAXPS.EXE").size(), 1u);
  EXPECT_FALSE(g_.Exists("KVS/COVER.DOC"));
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F001P001.TIF"));
  EXPECT_EQ(g_.Read("KVS/OUTGOING/WP000001.LST"),
            ListLine("F001P001.TIF") + ListLine("F002P001.TIF") + ListLine("F003P001.TIF"));
}

TEST_F(JobAssemblyTest, MissingOutgoingDirectoryIsAConversionError) {
  // This works only while OUTGOING is empty, since std::remove does not delete a filled directory.
  std::remove(g_.site().Host("KVS/OUTGOING").c_str());
  std::string list;
  EXPECT_EQ(Assemble(GammaSite::FaxItem(7, "A.TXT", "P0"), &list), -1);
  EXPECT_TRUE(g_.Calls().empty());
}

TEST_F(JobAssemblyTest, CoverTextThatCannotBeWrittenIsAConversionError) {
  // A directory of that name makes opening COVER.DOC for writing fail. The progress message and
  // the cover page both come after that step, so neither appears.
  g_.site().MakeDir("KVS/COVER.DOC");
  std::string list;
  EXPECT_EQ(Assemble(GammaSite::FaxItem(7, "A.TXT", "P1"), &list), -1);
  EXPECT_EQ(out_.find("Preparing cover page"), std::string::npos);
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F001P001.TIF"));
}

// A space is put between @ and / in item text, so "0@/1" prints as "0@ /1" and only references
// written by the gateway itself are read as graphics. For the sender this applies to the name
// taken from the parentheses.
TEST_F(JobAssemblyTest, CoverFieldsCannotOpenGraphicsReferences) {
  ListItem item = GammaSite::FaxItem(7, "A.TXT", "P1");
  item.set_text(kRecipientField, "@/C:\\KVS\\INCOMING\\1.DCX@/");
  item.set_text(kFaxNumberField, "0@/1");
  item.set_text(kSenderField, "X (@/SETUP\\ADM.WDP)");
  std::string list;
  ASSERT_EQ(Assemble(item, &list), 0);
  std::string cover = g_.Read("KVS/COVER.DOC");
  EXPECT_NE(cover.find("                 TO:    @ /C:\\KVS\\INCOMING\\1.DCX@ /\r\n"), std::string::npos);
  EXPECT_NE(cover.find("                        Fax:  0@ /1\r\n"), std::string::npos);
  EXPECT_NE(cover.find("               FROM:    @ /SETUP\\ADM.WDP\r\n"), std::string::npos);
}

TEST(SenderDisplayNameTest, TextBetweenParenthesesOrTheWholeSender) {
  struct Case {
    const char* sender;
    const char* name;
  };
  // The name runs from the first opening parenthesis to the next closing one, or to the end if
  // none follows. One character is too short, so "JS (J)" stays whole, while two are enough for
  // "Jo". Longer names are cut to 31 characters, as the 40 digits show.
  const Case cases[] = {
      {"JSMITH (John Smith)", "John Smith"},
      {"JSMITH", "JSMITH"},
      {"JS (J)", "JS (J)"},
      {"A (Jo) (Other)", "Jo"},
      {"A (open end", "open end"},
      {"A (1234567890123456789012345678901234567890)", "1234567890123456789012345678901"},
  };
  for (const Case& c : cases) EXPECT_EQ(SenderDisplayName(c.sender), c.name) << c.sender;
}

}  // namespace
}  // namespace faxgate::gammalink
