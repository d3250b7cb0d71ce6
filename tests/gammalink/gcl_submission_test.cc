// Submission of due faxes in whole passes: the job script, the items'
// new status and notices, and what happens to the job's files.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "gammalink/board_errors.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

using Words = std::vector<std::string>;

// Rejection notices of items end with this text. The bar separates the lines of a notice; the
// trace log shows the same notice with line breaks for bars and without this last line.
constexpr const char kContact[] = "|Please contact your Communications Administrator.";

// Ends every line with CR LF, the last one too. The tests compare the whole script file with the
// result, so an extra, missing or moved line fails them.
std::string Script(const Words& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// This block stands after RETRY and before the first RUN or DIAL. The old ERRCODE.LOG must go
// before the new one is opened, or a code from an earlier job could be taken for this one's. The
// leading blanks are part of the comparison.
const Words kErrorLogLines = {"  DOS DEL ERRCODE.LOG", "  LOG 1 ERRCODE.LOG", "  IF INQERROR", "    EXIT 254",
                              "  ENDIF"};
// Follows RUN as well as DIAL, so an error in either ends the script with 255 before the next
// command.
const Words kCheckLines = {"  IF INQERROR", "    INQERROR", "     EXIT 255", "  ENDIF"};

// Flattens the blocks in the order given and adds nothing between them, so scripts can be put
// together from shared parts.
Words Join(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class SubmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_.WriteSetup(GammaSite::DefaultSetup());
    g_.Write("KVS/A.TXT", "attachment a\n");
  }
  GammaSite g_;
};

TEST_F(SubmissionTest, DueItemIsSubmittedWithItsJobScript) {
  g_.WriteOutList({GammaSite::FaxItem(17, "A.TXT", "P0U")});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0) << r.out;

  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].status(), kStatusSubmitted);
  EXPECT_EQ(items[0].event_number(), 17);
  EXPECT_EQ(items[0].attempts_left(), 3);
  const std::string notice = items[0].notice_text();
  const std::string prefix = "Submitted to fax process as event 17 on ";
  ASSERT_EQ(notice.rfind(prefix, 0), 0u) << notice;
  const std::string date = notice.substr(prefix.size());
  // The date ends in four blanks, and they are kept because the same string is looked for on the
  // console below. A date shorter than four characters would make substr throw.
  EXPECT_EQ(date.substr(date.size() - 4), "    ");

  // The priority comes from the U option: a bare U gives 3640, U3 gives 3 * 3640 = 10920, and no U
  // gives 0. The dial line is the prefix "0," followed by the number without its blanks, so "01
  // 234 56 78" becomes 0,012345678.
  EXPECT_EQ(g_.Read("BOARD/SCRIPT1.CMD"),
            Script(Join({{"PRIORITY 3640", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78",
                          "HEADER 1 Jane Roe", "XLIST 1 C:\\KVS\\OUTGOING\\WP000001.LST", "USERID PALLEX",
                          "NOTIFY 17", "RETRY 0"},
                         kErrorLogLines,
                         {"DIAL 0,012345678"},
                         kCheckLines,
                         {"EXIT"}})));
  EXPECT_EQ(g_.CallsOf("GCL.EXE"), (std::vector<Words>{{"GCL.EXE", "SUBMIT.CMD"}}));
  EXPECT_EQ(g_.Read("KVS/GCLTALK.LOG"), "gcl talks\n");
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Submitted event 17 to fax process on " + date)), std::string::npos)
      << r.out;
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F001P001.TIF"), "attachment a\n");
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/WP000001.LST"));
  std::string trace = g_.Read("KVS/LOG/TRACE.LOG");
  EXPECT_NE(trace.find(" FROM: JSMITH (John Smith)\r\n\r\n " + notice + "\r\n"), std::string::npos) << trace;
}

TEST_F(SubmissionTest, ScriptLinesFollowOptionsSwitchesAndSite) {
  struct Case {
    const char* what;
    std::string options;
    std::string fax_number;
    std::string recipient;
    Words args;
    bool patch;
    Words head;  // PRIORITY .. RETRY
    std::string dial;
    int attempts_left;
  };
  const Words base_head = {"STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78"};
  // Control characters are treated differently in the two fields: in the header each becomes a
  // blank, so CR LF cannot begin a new script command, while in the number they are dropped. The
  // header is cut after 21 characters, which leaves "Jane Roe of the Accou".
  const std::vector<Case> cases = {
      {"priority 3", "P0U3", "01 234 56 78", "Jane Roe", {}, false,
       {"PRIORITY 10920", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane Roe"},
       "DIAL 0,012345678", 3},
      {"blanks leave the number", "P0", " 5 12\t", "Jane Roe", {}, false,
       {"PRIORITY 0", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane Roe"},
       "DIAL 0,512", 3},
      {"header cut to 21", "P0", "1", "Jane Roe of the Accounts Department", {}, false,
       {"PRIORITY 0", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane Roe of the Accou"},
       "DIAL 0,1", 3},
      {"control characters cannot start a line", "P0", "1\x01" "2", "Jane\r\nDIAL 666\x1b", {}, false,
       {"PRIORITY 0", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane  DIAL 666 "},
       "DIAL 0,12", 3},
      {"control characters leave the number with the blanks", "P0", "555\r\n12\t34\x01", "Jane Roe", {}, false,
       {"PRIORITY 0", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane Roe"},
       "DIAL 0,5551234", 3},
      {"board retries", "P0", "1", "Jane Roe", {"/r"}, false,
       {"PRIORITY 0", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane Roe"},
       "DIAL 0,1", 1},
      {"patch", "P0", "1", "Jane Roe", {}, true,
       {"PRIORITY 0", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane Roe"},
       "DIAL 0,1", 3},
  };
  for (const Case& c : cases) {
    GammaSite g;
    tools::SetupConfig setup = GammaSite::DefaultSetup();
    // Five differs from the item's own three attempts, so the source of each value shows. With /r
    // the board retries by the service setting (RETRY 5) and the item keeps one attempt; without
    // it the script says RETRY 0 and the item keeps its three.
    setup.services[0].max_attempts = "5";
    g.WriteSetup(setup);
    g.Write("KVS/A.TXT", "a");
    if (c.patch) g.Write("KVS/PATCH.GCL", "SEND 1\n");
    ListItem item = GammaSite::FaxItem(4, "A.TXT", c.options);
    item.set_text(kFaxNumberField, c.fax_number);
    item.set_text(kRecipientField, c.recipient);
    g.WriteOutList({item});
    RunResult r = g.Mailhub(c.args);
    ASSERT_EQ(r.status, 0) << c.what;
    Words expected = c.head;
    expected.push_back("XLIST 1 C:\\KVS\\OUTGOING\\WP000001.LST");
    expected.push_back("USERID PALLEX");
    expected.push_back("NOTIFY 4");
    expected.push_back(c.args.empty() ? "RETRY 0" : "RETRY 5");
    expected = Join({expected, kErrorLogLines});
    // A PATCH.GCL in the KVS directory is run once the error log is open and before dialling, with
    // its own check, so a failing patch stops the job before the call.
    if (c.patch) expected = Join({expected, {"RUN PATCH.GCL"}, kCheckLines});
    expected = Join({expected, {c.dial}, kCheckLines, {"EXIT"}});
    EXPECT_EQ(g.Read("BOARD/SCRIPT1.CMD"), Script(expected)) << c.what;
    std::vector<ListItem> items = g.OutList();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].status(), kStatusSubmitted) << c.what;
    EXPECT_EQ(items[0].attempts_left(), c.attempts_left) << c.what;
  }
}

// The limit applies to prefix plus number after blanks and control characters are gone. Item 5 has
// 2 + 20 = 22 characters and is rejected; item 6 has 2 + 19 = 21 and just fits.
TEST_F(SubmissionTest, DialStringLongerThan21IsRejectedBeforeAnyConversion) {
  ListItem too_long = GammaSite::FaxItem(5, "A.TXT", "P1");
  too_long.set_text(kFaxNumberField, "1234 5678 9012 3456 789 0");  // "0," and 20 digits
  ListItem just_fits = GammaSite::FaxItem(6, "A.TXT", "P0");
  just_fits.set_text(kFaxNumberField, "1234567890123456789");  // "0," and 19 digits
  ListItem fits_without_controls = GammaSite::FaxItem(7, "A.TXT", "P0");
  // Raw, this number has 21 characters and would make 23 with the prefix; without the two controls
  // it makes 21. The literal is split after \x01 because a hex escape would otherwise take in the
  // digits that follow.
  fits_without_controls.set_text(kFaxNumberField, "123456789\x01" "0123456789\x7f");  // counted after both steps
  g_.WriteOutList({too_long, just_fits, fits_without_controls});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].status(), kStatusRejected);
  EXPECT_EQ(items[0].attempts_left(), 0);
  EXPECT_EQ(items[0].notice_text(), std::string("Fax number too long") + kContact);
  EXPECT_EQ(items[1].status(), kStatusSubmitted);
  EXPECT_EQ(items[2].status(), kStatusSubmitted);
  // Items 6 and 7 are still submitted: a rejected item does not end the pass.
  EXPECT_EQ(g_.CallsOf("GCL.EXE").size(), 2u);
  EXPECT_TRUE(g_.CallsOf("FAXW.EXE").empty());  // not even the cover of item 5
  EXPECT_FALSE(g_.Exists("KVS/COVER.DOC"));
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Fax number too long: 0,12345678901234567890")), std::string::npos)
      << r.out;
  std::string trace = g_.Read("KVS/LOG/TRACE.LOG");
  EXPECT_NE(trace.find("\r\n Fax number too long\r\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Please contact"), std::string::npos);
}

TEST_F(SubmissionTest, ConversionErrorRejectsTheItemAndDeletesItsFiles) {
  struct Case {
    const char* files;
    int code;
  };
  // Code 6 is the exit status of the converter for C.PS, set through its control file, and it
  // comes after A.TXT could already have left a page. Code 30002 stands for an attachment that
  // cannot be opened.
  for (const Case& c : {Case{"A.TXT,C.PS", 6}, Case{"MISSING.TXT", 30002}}) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    g.Write("KVS/A.TXT", "a");
    g.Write("KVS/C.PS", "ps");
    g.Board("C.PS.RC", "6");
    // This page belongs to another job. Clearing up after the error must delete only the files
    // made for the failed item, not all that OUTGOING holds.
    g.Write("KVS/OUTGOING/F009P001.TIF", "another job");
    g.WriteOutList({GammaSite::FaxItem(8, c.files, "P1")});
    RunResult r = g.Mailhub();
    ASSERT_EQ(r.status, 0);
    std::vector<ListItem> items = g.OutList();
    ASSERT_EQ(items.size(), 1u);
    const std::string notice = "Attached file conversion error " + std::to_string(c.code);
    EXPECT_EQ(items[0].status(), kStatusRejected) << c.files;
    EXPECT_EQ(items[0].attempts_left(), 0);
    EXPECT_EQ(items[0].notice_text(), notice + kContact);
    EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "File conversion error " + std::to_string(c.code) + "\n")),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(g.CallsOf("GCL.EXE").empty());
    EXPECT_FALSE(g.Exists("KVS/OUTGOING/WP000001.LST"));
    EXPECT_FALSE(g.Exists("KVS/OUTGOING/F001P001.TIF"));
    EXPECT_FALSE(g.Exists("KVS/OUTGOING/F002P001.TIF"));
    EXPECT_TRUE(g.Exists("KVS/OUTGOING/F009P001.TIF"));
    EXPECT_NE(g.Read("KVS/LOG/TRACE.LOG").find("\r\n " + notice + "\r\n"), std::string::npos);
  }
}

// Every page file number held by jobs the board has not sent yet is a
// shortage that passes: the item waits as it was, its attempts untouched,
// and the other jobs' pages stay.
TEST_F(SubmissionTest, NoFreePageFileNumberLeavesTheItemWaiting) {
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "KVS/OUTGOING/F%03dP001.TIF", n);
    g_.Write(name, "another job");
  }
  // Kept for the comparison of all bytes below, which covers status, attempts and notice at once.
  // Calling FaxItem a second time could give other bytes, since it takes the current time.
  const ListItem item = GammaSite::FaxItem(8, "A.TXT", "P1");
  g_.WriteOutList({item});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].bytes, item.bytes);
  EXPECT_NE(r.out.find("No free page file number in OUTGOING\\: the fax waits for a later pass"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(g_.CallsOf("GCL.EXE").empty());
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/WP000001.LST"));
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F001P001.TIF"), "another job");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F999P001.TIF"), "another job");
}

TEST_F(SubmissionTest, InterpreterFailureRejectsWithTheBoardsReason) {
  g_.Board("GCL.RC", "255");
  g_.Board("GCL.ERRCODE", "Current status: 3912\r\n");
  g_.WriteOutList({GammaSite::FaxItem(9, "A.TXT", "P0")});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 1u);
  const std::string reason = "Error 3912 - No answer,busy or incorrect phone number";
  EXPECT_EQ(items[0].status(), kStatusRejected);
  EXPECT_EQ(items[0].attempts_left(), 0);
  EXPECT_EQ(items[0].notice_text(), "Task submission error at gateway.|  " + reason + kContact);
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Unexpected exit status 3912 with SUBMIT.CMD\n")), std::string::npos);
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Error while submitting task.\n  " + reason + "\n")),
            std::string::npos)
      << r.out;
  // Nothing was queued, so the job's files are deleted here, whereas a successful submission
  // leaves them in place.
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/WP000001.LST"));
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F001P001.TIF"));
  EXPECT_NE(g_.Read("KVS/LOG/TRACE.LOG").find("\r\n Task submission error at gateway.\r\n  " + reason + "\r\n"),
            std::string::npos);
}

// Several codes share one reason, as 3070 and 3936 do. A code without a reason of its own, even a
// negative one, still gives a text with its number and sends the reader to the administrator.
TEST(BoardErrorTextTest, CodesGiveTheirReasons) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {3070, "Error 3070 - No answer,busy or incorrect phone number"},
      {3936, "Error 3936 - No answer,busy or incorrect phone number"},
      {3220, "Error 3220 - Remote fax not Group III"},
      {3213, "Error 3213 - Consistently poor phone lines encountered"},
      {3931, "Error 3931 - Consistent busy tone detected at remote fax"},
      {3932, "Error 3932 - Telephone network congestion detected - try again later"},
      {3941, "Error 3941 - Remote fax disconnected"},
      {3942, "Error 3942 - Phone line in use by another device"},
      {1234, "Error 1234 - Contact your Communications Administrator for details"},
      {-1, "Error -1 - Contact your Communications Administrator for details"},
  };
  for (const Case& c : cases) EXPECT_EQ(gammalink::BoardErrorText(c.code), c.text);
}

}  // namespace
}  // namespace faxgate::testing
