// Whole runs of mailhub-cfax over outbound items, with the board's programs
// replaced by scripted stand-ins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::ListItem;
using faxgate::testing::CfaxSite;
using faxgate::testing::Contains;
using faxgate::testing::ConsoleLine;
using faxgate::testing::Lines;
using faxgate::testing::MakeItem;
using faxgate::testing::OutItem;
using faxgate::testing::PageBytes;
using faxgate::testing::ReadPage;
using faxgate::testing::RunResult;

// Matches text such as "5 March 2024    09:07    ". The four trailing blanks belong to the
// pattern, so a text that goes on with " failed" has five blanks in that place, and one that goes
// on with a period has it after four.
constexpr const char kDateRe[] = "[0-9]+ [A-Z][a-z]+ [0-9]{4}    [0-9]{2}:[0-9]{2}    ";

// gtest builds a new fixture for each TEST_F, so no test sees the lists, pages or logs of another.
// Within one test the site keeps its state from run to run. Tests whose table rows would disturb
// each other therefore build a local CfaxSite per row in place of site_.
class OutboundRunTest : public ::testing::Test {
 protected:
  // Does one run on the shared site. A second call in the same test starts from the OUTLIST that
  // the first one left, which is how a retry is played through.
  RunResult Mailhub(const std::vector<std::string>& args = {}) {
    return site_.Run("mailhub-cfax", args);
  }
  CfaxSite site_;
};

TEST_F(OutboundRunTest, MissingOutlistIsCreatedEmptyAndOutgoingCleared) {
  site_.site().WriteFile("KVS/OUTGOING/7.001", "old page");
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST"), faxgate::testing::ListBytes({}));
  EXPECT_TRUE(site_.Files("KVS/OUTGOING").empty());
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Waiting for incoming")));
  // Comparing the tail of the output, not just searching it, shows that nothing is printed after
  // the closing line.
  EXPECT_EQ(r.out.substr(r.out.size() - ConsoleLine("MAILHUB", "End execution").size()),
            ConsoleLine("MAILHUB", "End execution"));
  EXPECT_EQ(r.err, "MAILHUB  - Version 2.3  faxgate LAN mail fax gateway\n");
}

// Both the one-letter and the full word turn a switch on, in either case. In the last row "-v" and
// "d" lack the slash and leave both flags off, while the banner of that row loses its product text
// but keeps the blank after the version.
TEST_F(OutboundRunTest, SwitchesAreCaseInsensitivePrefixes) {
  const struct {
    std::vector<std::string> args;
    bool debug;
    bool verbose;
    const char* banner;
  } cases[] = {
      {{"/V"}, false, true, "MAILHUB  - Version 2.3  faxgate LAN mail fax gateway\n"},
      {{"/verbose", "/D"}, true, true, "MAILHUB  - Version 2.3  faxgate LAN mail fax gateway\n"},
      {{"-v", "d", "/b"}, false, false, "MAILHUB  - Version 2.3 \n"},
  };
  for (const auto& c : cases) {
    RunResult r = Mailhub(c.args);
    ASSERT_EQ(r.status, 0);
    // Comparing two booleans also checks the rows where the line must be absent; a plain
    // EXPECT_TRUE would cover only half of the table.
    EXPECT_EQ(Contains(r.out, "Debug enabled\n"), c.debug);
    EXPECT_EQ(Contains(r.out, "Verbose enabled\n"), c.verbose);
    EXPECT_EQ(r.err, c.banner);
  }
}

// Removing a program lasts as long as the site does, so each name gets its own. With a shared site
// the second round would still lack the first program and could stop on that one instead.
TEST_F(OutboundRunTest, MissingBoardProgramEndsWithFour) {
  for (const char* program : {"CFAXSEND.EXE", "CFAXVIEW.EXE", "SHEETOUT.EXE", "CONVERT.EXE"}) {
    CfaxSite site;
    std::filesystem::remove(site.site().Host(std::string("CFAX/") + program));
    site.WriteOutList({MakeItem(OutItem{})});
    const std::string before = site.site().ReadFile("KVS/TRANSITLIST/OUTLIST");
    RunResult r = site.Run("mailhub-cfax", {});
    EXPECT_EQ(r.status, 4) << program;
    EXPECT_TRUE(Contains(r.err, std::string("UTIL     - ERROR: Driver \\CFAX\\") + program));
    EXPECT_EQ(site.site().ReadFile("KVS/TRANSITLIST/OUTLIST"), before);
  }
}

// With its only edited service turned to EMS, the run ends before the list is touched: status 255,
// no closing line and no send. The edit is made in the config object, so WriteSetup has to come
// before the run.
TEST_F(OutboundRunTest, NoFaxServiceEndsWith255AndLeavesOutlist) {
  site_.config().services[0].type = "EMS";
  site_.config().services[0].service_class = 0;
  site_.WriteSetup();
  site_.WriteOutList({MakeItem(OutItem{})});
  const std::string before = site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST");
  RunResult r = Mailhub();
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST"), before);
  EXPECT_FALSE(Contains(r.out, "End execution"));
  EXPECT_TRUE(site_.Starts("CFAXSEND").empty());
}

TEST_F(OutboundRunTest, ItemsNotDueOrNotOursStayByteForByte) {
  // An hour ahead leaves a wide margin, so the item cannot fall due while the test is running.
  const int32_t future = static_cast<int32_t>(std::time(nullptr)) + 3600;
  // Each of the five items has one reason to be passed over: another service, no attempts left, a
  // due time ahead, already sent, already rejected. Since the whole list is compared as bytes,
  // rewriting even one field of a skipped item would fail the test.
  std::vector<ListItem> items;
  OutItem ems;
  ems.number = 1;
  ems.service = "EMS";
  items.push_back(MakeItem(ems));
  OutItem no_attempts;
  no_attempts.number = 2;
  no_attempts.attempts = 0;
  items.push_back(MakeItem(no_attempts));
  OutItem later;
  later.number = 3;
  later.due = future;
  items.push_back(MakeItem(later));
  OutItem sent;
  sent.number = 4;
  sent.status = faxgate::kStatusSent;
  items.push_back(MakeItem(sent));
  OutItem rejected;
  rejected.number = 5;
  rejected.status = faxgate::kStatusRejected;
  items.push_back(MakeItem(rejected));
  site_.WriteOutList(items);
  const std::string before = site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST");
  RunResult r = Mailhub({"/v"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST"), before);
  EXPECT_TRUE(site_.Starts("CFAXSEND").empty());
  // Own-service items show both times under /v.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Time Now: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} "
                                                  "[0-9:]{8} [0-9]{4}\nTime Scheduled: ")));
}

// Follows one job from the list to the board and back. The attachments are converted in list
// order, the cover page comes last, all pages go out in one call, and the result is written to the
// item, the console and the trace log.
TEST_F(OutboundRunTest, TextAndPictureWithCoverPageMakeOneJob) {
  site_.site().WriteFile("KVS/DOCS/0042.TXT", "letter text\n");
  site_.site().WriteFile("KVS/DOCS/LETTER.PCX", "picture");
  site_.site().WriteFile("KVS/BANNER.TXT", "-- banner line --\n");
  // The page lengths 40, 30 and 20 all differ, so the byte comparisons further down also prove the
  // page order.
  const std::string text1 = PageBytes(Lines(40, 'b'));
  const std::string text2 = PageBytes(Lines(30, 'b'));
  const std::string picture = PageBytes(Lines(20, 'w'));
  site_.ConverterPages("t", {text1, text2});
  site_.ConverterPages("p", {picture});
  site_.ConverterPages("g", {PageBytes(Lines(60, 'b') + Lines(5, 'W'))});
  OutItem o;
  // The empty name between the two commas is passed over: only the two documents and the cover
  // page reach the converter.
  o.files = "DOCS\\0042.TXT,,DOCS\\LETTER.PCX";
  // An empty option string asks for a cover page. The item's default options do not, as the file
  // set test shows, where three attachment pages make a job of exactly three.
  o.options = "";
  // Single blanks, a double blank and a tab are mixed here on purpose of the dial string: all of
  // them must vanish there, while the cover page, the notice and the console show the number as it
  // was given.
  o.fax_number = "01 234  56\t78";
  site_.WriteOutList({MakeItem(o)});

  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;

  // Converted in \CFAX\, the document always at the work name.
  std::vector<std::string> converts = site_.Starts("CONVERT");
  ASSERT_EQ(converts.size(), 3u);
  EXPECT_EQ(converts[0], "/CFAX|\\CFAX\\TMP~FILE.$$$|/t|/s");
  EXPECT_EQ(converts[1], "/CFAX|\\CFAX\\TMP~FILE.$$$|/p|/s");
  // The cover text states the total number of pages, 1 + 2 + 1 = 4 here, and that is known only
  // after the attachments are converted. The page still goes out first, as 42.001, with the
  // attachments numbered from 002.
  EXPECT_EQ(converts[2], "/CFAX|\\CFAX\\TMP~FILE.$$$|/g|/s");
  // The converter is given a work name, not the document's own path, so the user's files must come
  // through the run unchanged.
  EXPECT_EQ(site_.site().ReadFile("KVS/DOCS/0042.TXT"), "letter text\n");
  EXPECT_EQ(site_.site().ReadFile("KVS/DOCS/LETTER.PCX"), "picture");

  // Sent from the gateway root with the job's absolute name and the dial
  // string without blanks.
  std::vector<std::string> sends = site_.Starts("CFAXSEND");
  ASSERT_EQ(sends.size(), 1u);
  // The job name is the number in the first attachment's name without leading zeros: 0042.TXT
  // gives 42 and 7.DCX gives 7. FAX.001 and an empty file list both give 0. The dial string is
  // "9," followed by the number's digits.
  EXPECT_EQ(sends[0], "/KVS|C:\\KVS\\OUTGOING\\42|9,012345678");
  EXPECT_EQ(site_.Files("CFAX/SENT1"),
            (std::vector<std::string>{"42.001", "42.002", "42.003", "42.004"}));
  EXPECT_EQ(site_.site().ReadFile("CFAX/SENT1/42.002"), text1);
  EXPECT_EQ(site_.site().ReadFile("CFAX/SENT1/42.003"), text2);
  EXPECT_EQ(site_.site().ReadFile("CFAX/SENT1/42.004"), picture);
  faxgate::testing::PageRead cover = ReadPage("CFAX/SENT1/42.001");
  // The cover is brought to a fixed 1073 lines although the converter delivered 65, and its 60
  // black lines survive the fitting.
  EXPECT_EQ(cover.lines, 1078 - 5);
  EXPECT_EQ(cover.black, 60);

  std::string doc = site_.site().ReadFile("KVS/COVER.DOC");
  const std::string separator(80, '\xCD');
  // 80 separator characters and the two of the line end make the 82 compared here, so the
  // separator must stand at the very start of the text.
  EXPECT_EQ(doc.substr(0, 82), separator + "\r\n");
  // The block is searched as one string, which pins the order, the indents and the blank lines
  // together. It stops at the date because that changes from run to run; the rest of the page is
  // checked from the end of the date line on.
  EXPECT_TRUE(Contains(doc,
                       "\r\n                 TO:    Hans Muster\r\n"
                       "                        Fax:  01 234  56\t78\r\n\r\n"
                       "               FROM:    Anna Berg\r\n"
                       "                        Fax:   +41 1 111 11 11\r\n"
                       "                        Voice: +41 1 111 11 00\r\n\r\n"
                       "               DATE:    "));
  EXPECT_TRUE(Contains(doc, "    \r\n\r\n               PAGE:    1 of 4 \r\n\r\n" + separator +
                                "\r\n-- banner line --\r\n"));

  std::vector<ListItem> items = site_.OutList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].status(), faxgate::kStatusSent);
  EXPECT_EQ(items[0].attempts_left(), 0);
  // regex_match must cover the whole notice, so extra text before or after fails as well. Only the
  // date and the seconds are left open. The "|" is a literal character in the notice; the console
  // text checked below has a line break at that point.
  EXPECT_TRUE(
      std::regex_match(items[0].notice_text(),
                       std::regex(std::string("Confirmed to Hans Muster at 01 234  56\t78 on ") +
                                  kDateRe + "\\. \\|  4 pages sent in [0-9]+ seconds\\.")))
      << items[0].notice_text();
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Converting  DOCS\\0042.TXT ")));
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Sending mail when line is clear")));
  EXPECT_TRUE(Contains(r.out,
                       "MAILHUB  - Confirmed from (Anna Berg) ANNA@HQ to Hans Muster at "
                       "01 234  56\t78.\n   4 pages sent in "));
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), "4 pages sent in"));
  EXPECT_TRUE(site_.Files("KVS/OUTGOING").empty());
  // The send log of the board is deleted before every send.
  EXPECT_EQ(site_.Starts("CFAXSEND").size(), 1u);
}

// Logo and text are converted separately and then joined into a single page. The black lines show
// that neither part overwrote the other: 100 from the logo and 50 from the text make 150. Option F
// turns the converter's /s into /f and yields a page of resolution 2 with 2151 lines.
TEST_F(OutboundRunTest, CoverWithLogoAppendsTheTextBelowTheLogo) {
  site_.site().WriteFile("KVS/LOGO.PCX", "logo picture");
  site_.ConverterPages("p", {PageBytes(Lines(100, 'b'), 2)});
  site_.ConverterPages("g", {PageBytes(Lines(50, 'b'), 2)});
  OutItem o;
  o.files = "";
  o.options = "F";
  site_.WriteOutList({MakeItem(o)});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> converts = site_.Starts("CONVERT");
  ASSERT_EQ(converts.size(), 2u);
  EXPECT_EQ(converts[0], "/CFAX|\\CFAX\\TMP~FILE.$$$|/p|/f");
  EXPECT_EQ(converts[1], "/CFAX|\\CFAX\\TMP~FILE.$$$|/g|/f");
  EXPECT_EQ(site_.site().ReadFile("KVS/LOGO.PCX"), "logo picture");
  EXPECT_EQ(site_.Starts("CFAXSEND")[0], "/KVS|C:\\KVS\\OUTGOING\\0|9,012345678");
  ASSERT_EQ(site_.Files("CFAX/SENT1"), std::vector<std::string>{"0.001"});
  faxgate::testing::PageRead cover = ReadPage("CFAX/SENT1/0.001");
  EXPECT_EQ(cover.resolution, 2);
  EXPECT_EQ(cover.lines, 2156 - 5);
  EXPECT_EQ(cover.black, 150);
  EXPECT_TRUE(Contains(site_.OutList()[0].notice_text(), "1 pages sent"));
}

// A file set already consists of fax pages, so no converter runs. The first attempt finds the line
// busy and the second succeeds. Both must send the same three pages, which works only if the job
// takes copies and leaves the originals in place.
TEST_F(OutboundRunTest, FileSetAttachmentIsCopiedSoEveryAttemptSendsIt) {
  const std::vector<std::string> pages = {PageBytes(Lines(5, 'b')), PageBytes(Lines(6, 'b')),
                                          PageBytes(Lines(7, 'b'))};
  site_.site().WriteFile("KVS/SET/FAX.001", pages[0]);
  site_.site().WriteFile("KVS/SET/FAX.002", pages[1]);
  site_.site().WriteFile("KVS/SET/FAX.003", pages[2]);
  // Number 004 is missing, so the set ends at 003 and this file must be neither sent nor removed.
  site_.site().WriteFile("KVS/SET/FAX.005", "not part of the set");
  OutItem o;
  o.files = "SET\\FAX.001";
  site_.WriteOutList({MakeItem(o)});
  // One exit status per start of the program: 6 for the first run, which leaves the item pending,
  // and 0 for the second.
  site_.SetStatuses("CFAXSEND", "6\n0\n");

  ASSERT_EQ(Mailhub().status, 0);
  ListItem first = site_.OutList()[0];
  EXPECT_EQ(first.status(), faxgate::kStatusPending);
  EXPECT_EQ(first.attempts_left(), 2);
  ASSERT_EQ(Mailhub().status, 0);
  ListItem second = site_.OutList()[0];
  EXPECT_EQ(second.status(), faxgate::kStatusSent);
  EXPECT_TRUE(Contains(second.notice_text(), "3 pages sent"));

  EXPECT_TRUE(site_.Starts("CONVERT").empty());
  // The scripted sender puts what each call received into a folder of its own, so the two attempts
  // can be compared page by page.
  for (const char* sent : {"CFAX/SENT1", "CFAX/SENT2"}) {
    SCOPED_TRACE(sent);
    ASSERT_EQ(site_.Files(sent), (std::vector<std::string>{"0.001", "0.002", "0.003"}));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(site_.site().ReadFile(std::string(sent) + "/0.00" + std::to_string(i + 1)),
                pages[i]);
    }
  }
  EXPECT_EQ(site_.Files("KVS/SET"),
            (std::vector<std::string>{"FAX.001", "FAX.002", "FAX.003", "FAX.005"}));
}

// One row of the send table: how the board's program ends, and what the item must look like after
// that single run. Of the status values, 0 is sent and 2 is pending; 1 appears where the item is
// given up, always with no attempts left.
struct SendRunCase {
  const char* status;  // the stand-in's exit, or INT
  int16_t attempts_before;
  int16_t status_after;
  int16_t attempts_after;
  // True when the run must set the due time anew; false when the original 1000 has to stay.
  bool due_at_pass_start;
  // Null stands for the abort text, which has its own wording and carries no reason.
  const char* notice_re;
};

// Results 1, 6 and 7 can be tried again and cost one attempt: 3 becomes 2 and the item stays
// pending, while 1 becomes 0 and the item is given up. The due time is renewed in both cases. The
// remaining results finish the item at once, with attempts set to 0 and the due time untouched.
TEST_F(OutboundRunTest, EverySendResultAndTheAttemptRule) {
  const std::string last = std::string("Last attempt on ") + kDateRe + " failed\\. \\| Reason: ";
  const std::string aborted = std::string("Your message was aborted on ") + kDateRe + "\\.";
  const SendRunCase cases[] = {
      {"0", 3, 0, 0, false, "Confirmed to .*1 pages sent in [0-9]+ seconds\\."},
      {"1", 3, 2, 2, true, "No answer from receiving fax machine\\."},
      {"1", 1, 1, 0, true, "No answer from receiving fax machine\\."},
      {"6", 3, 2, 2, true, "Telephone line busy\\."},
      {"6", 1, 1, 0, true, "Telephone line busy\\."},
      {"7", 2, 2, 1, true, "No dial tone detected -- notify administrator\\."},
      {"7", 1, 1, 0, true, "No dial tone detected -- notify administrator\\."},
      {"9", 3, 1, 0, false, "Invalid filename\\."},
      {"10", 3, 1, 0, false, nullptr},
      {"INT", 3, 1, 0, false, nullptr},
      {"42", 3, 1, 0, false, "Unrecognized error 42 sending fax -- notify administrator\\."},
  };
  for (const SendRunCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " with " << c.attempts_before);
    CfaxSite site;
    site.ConverterPages("g", {PageBytes(Lines(10, 'b'))});
    OutItem o;
    o.files = "";
    o.options = "";
    o.attempts = c.attempts_before;
    // Second 1000 of the epoch is long past, so the item is due, and it is far from the current
    // time, so a renewed due time cannot be mistaken for the old one.
    o.due = 1000;
    site.WriteOutList({MakeItem(o)});
    site.SetStatuses("CFAXSEND", std::string(c.status) + "\n");
    // Taken before the run starts. Together with the clock read after the run it brackets the new
    // due time, whose exact second cannot be predicted.
    const int32_t before = static_cast<int32_t>(std::time(nullptr));
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    ListItem item = site.OutList()[0];
    EXPECT_EQ(item.status(), c.status_after);
    EXPECT_EQ(item.attempts_left(), c.attempts_after);
    if (c.due_at_pass_start) {
      EXPECT_GE(item.due_time(), before);
      EXPECT_LE(item.due_time(), static_cast<int32_t>(std::time(nullptr)));
    } else {
      EXPECT_EQ(item.due_time(), 1000);
    }
    // The null check has to come first, since the other branches build a string from the pointer.
    // Rows "0" and "42" hold the complete notice; the rest hold only the reason and get the "Last
    // attempt" text in front. Testing the first character is enough for "0" because "10" begins
    // with 1, and "42" goes through std::string so that text is compared, not addresses.
    std::string re = c.notice_re == nullptr          ? aborted
                     : c.status[0] == '0'            ? std::string(c.notice_re)
                     : std::string(c.status) == "42" ? std::string(c.notice_re)
                                                     : last + c.notice_re;
    EXPECT_TRUE(std::regex_match(item.notice_text(), std::regex(re))) << item.notice_text();
    // Whatever the send result, the trace log gets an entry, matched here by the first 20
    // characters of the notice.
    EXPECT_TRUE(
        Contains(site.site().ReadFile("KVS/LOG/TRACE.LOG"), item.notice_text().substr(0, 20)));
  }
}

// A failed conversion rejects the item in the same run and sets its attempts to 0, so it is not
// tried again. Nothing is sent and no trace log appears, unlike after a send. The numbers are the
// converter's own: 6 is an abort here but a busy line when CFAXSEND returns it.
TEST_F(OutboundRunTest, JobErrorsRejectWithoutSending) {
  const struct {
    const char* convert;
    const char* notice_re;
  } cases[] = {
      {"1", "Missing font files to convert DOCS\\\\LETTER\\.WSP"},
      {"4", "Incorrect file format converting DOCS\\\\LETTER\\.WSP"},
      {"6", "Your message was aborted on .*\\."},
      {"INT", "Your message was aborted on .*\\."},
      {"77", "Unrecognized file conversion error 77 processing DOCS\\\\LETTER\\.WSP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.convert);
    CfaxSite site;
    site.site().WriteFile("KVS/DOCS/LETTER.WSP", "words");
    site.SetStatuses("CONVERT", std::string(c.convert) + "\n");
    OutItem o;
    o.files = "DOCS\\LETTER.WSP";
    site.WriteOutList({MakeItem(o)});
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    ListItem item = site.OutList()[0];
    EXPECT_EQ(item.status(), faxgate::kStatusRejected);
    EXPECT_EQ(item.attempts_left(), 0);
    EXPECT_TRUE(std::regex_match(item.notice_text(), std::regex(c.notice_re)))
        << item.notice_text();
    EXPECT_EQ(site.Starts("CONVERT")[0], "/CFAX|\\CFAX\\TMP~FILE.$$$|/x|/s");
    EXPECT_TRUE(site.Starts("CFAXSEND").empty());
    EXPECT_EQ(site.site().ReadFile("KVS/DOCS/LETTER.WSP"), "words");
    EXPECT_FALSE(site.site().Exists("KVS/LOG/TRACE.LOG"));
  }
}

// The default options give no cover page, so the attachments alone decide whether there is
// something to send. The first row names none, the second names a set whose first page does not
// exist. Both end as rejected items before the board is called.
TEST_F(OutboundRunTest, JobWithoutAnyPageIsAJobError) {
  const struct {
    const char* what;
    const char* files;
  } cases[] = {
      {"no attachment", ""},
      {"a file set without its pages", "DOCS\\SET.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CfaxSite site;
    // With the folder in place, it is the page itself that is missing in the second row, not its
    // path.
    site.site().MakeDir("KVS/DOCS");
    OutItem o;
    o.files = c.files;
    site.WriteOutList({MakeItem(o)});
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    ListItem item = site.OutList()[0];
    EXPECT_EQ(item.status(), faxgate::kStatusRejected);
    EXPECT_EQ(item.attempts_left(), 0);
    EXPECT_EQ(item.notice_text(), "No pages to send in your message");
    EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "No pages to send in fax from (Anna Berg) ANNA@HQ to Hans Muster.\n")))
        << r.out;
    EXPECT_TRUE(site.Starts("CFAXSEND").empty());
    EXPECT_TRUE(site.Files("KVS/OUTGOING").empty());
    EXPECT_FALSE(site.site().Exists("KVS/LOG/TRACE.LOG"));
  }
}

// No program is scripted to return 50, so the number comes from the gateway itself, after the
// converter has delivered its page. With no attachment to blame, the notice names the cover's own
// page file.
TEST_F(OutboundRunTest, CoverPageThatCannotBeFittedIsErrorFifty) {
  site_.ConverterPages("g", {PageBytes(Lines(10, 'b'), 1)});
  OutItem o;
  o.files = "";
  o.options = "P1";
  site_.WriteOutList({MakeItem(o)});
  ASSERT_EQ(Mailhub().status, 0);
  ListItem item = site_.OutList()[0];
  EXPECT_EQ(item.status(), faxgate::kStatusRejected);
  EXPECT_EQ(item.notice_text(), "Unrecognized file conversion error 50 processing OUTGOING\\0.001");
  EXPECT_TRUE(site_.Starts("CFAXSEND").empty());
}

TEST_F(OutboundRunTest, CoverTextThatCannotBeCreatedIsErrorFifty) {
  // Opening a directory for writing fails whatever the user's rights are, so the test also works
  // when run as root.
  site_.site().MakeDir("KVS/COVER.DOC");  // a directory where the text goes
  OutItem o;
  o.files = "";
  o.options = "";
  site_.WriteOutList({MakeItem(o)});
  RunResult r = Mailhub({"/d"});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Contains(r.out, "Can't open cover doc file COVER.DOC\n"));
  EXPECT_EQ(site_.OutList()[0].notice_text(),
            "Unrecognized file conversion error 50 processing OUTGOING\\0.001");
}

// A DCX file of pages with the given vertical resolutions.
std::string DcxBytes(const std::vector<int>& vertres) {
  // Starts with the fixed part of a DCX file: a 4-byte identifier and a table of 1024 offsets of 4
  // bytes, 4 + 4096 = 4100. The zero fill leaves unused entries at 0, which ends the table.
  std::string dcx(4100, '\0');
  dos::EncodeU32(reinterpret_cast<unsigned char*>(&dcx[0]), 987654321);
  for (size_t k = 0; k < vertres.size(); ++k) {
    // The page begins where the file ends at this moment, so the offset must be stored before the
    // page is appended. The first is 4100 and the second 4100 + 128 + 4 = 4232. The pointer is
    // taken anew each time because appending may move the string's buffer.
    dos::EncodeU32(reinterpret_cast<unsigned char*>(&dcx[4 + 4 * k]),
                   static_cast<uint32_t>(dcx.size()));
    std::string pcx(128, '\0');
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 1;
    // In the 128-byte PCX header the vertical resolution is a 16-bit value at offset 14. It is the
    // one field that differs between the pages built here.
    dos::EncodeU16(reinterpret_cast<unsigned char*>(&pcx[14]), static_cast<uint16_t>(vertres[k]));
    dcx += pcx + "data";
  }
  return dcx;
}

// The pages of 196 and 200 must come out with resolution 2 and the page of 98 with 0, though the
// converter is given three pages made alike. The resolution is thus carried over from the
// attachment, page by page.
TEST_F(OutboundRunTest, DcxAttachmentIsConvertedAndKeepsItsFinePages) {
  site_.InstallFlipsetStandIn();
  site_.site().WriteFile("KVS/DOCS/7.DCX", DcxBytes({196, 98, 200}));
  // Sits right behind the three pages of this job under the same work name. If it were taken
  // along, the job would have a fourth page.
  site_.site().WriteFile("CFAX/TMP~FILE.004", "left from before");
  site_.ConverterPages(
      "dcx", {PageBytes(Lines(3, 'b')), PageBytes(Lines(4, 'b')), PageBytes(Lines(5, 'b'))});
  OutItem o;
  o.files = "DOCS\\7.DCX";
  site_.WriteOutList({MakeItem(o)});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(site_.Starts("FLIPSET"), std::vector<std::string>{"/KVS|DOCS\\7.DCX|\\CFAX\\TMP~FILE"});
  ASSERT_EQ(site_.Files("CFAX/SENT1"), (std::vector<std::string>{"7.001", "7.002", "7.003"}));
  EXPECT_EQ(ReadPage("CFAX/SENT1/7.001").resolution, 2);
  EXPECT_EQ(ReadPage("CFAX/SENT1/7.002").resolution, 0);
  EXPECT_EQ(ReadPage("CFAX/SENT1/7.003").resolution, 2);
  EXPECT_EQ(ReadPage("CFAX/SENT1/7.003").lines, 5);
  EXPECT_EQ(site_.OutList()[0].status(), faxgate::kStatusSent);
  EXPECT_TRUE(Contains(site_.OutList()[0].notice_text(), "3 pages sent"));
  EXPECT_TRUE(site_.site().Exists("KVS/DOCS/7.DCX"));
}

// The status of FLIPSET goes into the notice as a conversion error, with the attachment's name and
// not the work file's.
TEST_F(OutboundRunTest, DcxThatFlipsetRefusesIsAJobError) {
  site_.InstallFlipsetStandIn();
  site_.SetStatuses("FLIPSET", "120\n");
  site_.site().WriteFile("KVS/DOCS/7.DCX", DcxBytes({98}));
  OutItem o;
  o.files = "DOCS\\7.DCX";
  site_.WriteOutList({MakeItem(o)});
  ASSERT_EQ(Mailhub().status, 0);
  EXPECT_EQ(site_.OutList()[0].notice_text(),
            "Unrecognized file conversion error 120 processing DOCS\\7.DCX");
  EXPECT_TRUE(site_.Starts("CFAXSEND").empty());
}

TEST_F(OutboundRunTest, OutlistThatCannotBeRewrittenSendsNothing) {
  // A directory under the name of the new list keeps it from being created. The old list must then
  // stay as it is and no fax may go out, since its result could not be recorded; the run itself
  // still ends with 0.
  site_.site().MakeDir("KVS/TRANSITLIST/OUTLIST.TMP");
  OutItem o;
  o.files = "";
  site_.WriteOutList({MakeItem(o)});
  const std::string before = site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST");
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST"), before);
  EXPECT_TRUE(site_.Starts("CFAXSEND").empty());
  const char* text = "OUTLIST cannot be rewritten: no fax sent in this run";
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", text)));
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), text));
}

// Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The new list fails in two ways: it takes no bytes at all, or it breaks off at 2 kilobytes.
// Either way the old list stays byte for byte, the unfinished one is removed and none of the three
// items is sent. Only the message differs, and it must reach both console and trace log.
TEST_F(OutboundRunTest, FullDiskUnderTheNewOutlistStopsTheSending) {
  const struct {
    int limit;     // kilobytes a file may take; 0: the new list takes nothing
    size_t sends;  // a fax goes only once the journal holds it
    const char* text;
  } cases[] = {
      {0, 0, "OUTLIST cannot be rewritten: no fax sent in this run"},
      {2, 0, "OUTLIST write failed: old OUTLIST kept, no more faxes sent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    CfaxSite site;
    site.site().WriteFile("KVS/SET/FAX.001", PageBytes(Lines(1, 'b')));
    std::vector<ListItem> items;
    for (int16_t i = 1; i <= 3; ++i) {
      OutItem o;
      o.number = i;
      o.files = "SET\\FAX.001";
      items.push_back(MakeItem(o));
    }
    site.WriteOutList(items);
    const std::string before = site.site().ReadFile("KVS/TRANSITLIST/OUTLIST");
    if (c.limit > 0) {
      site.LimitFileSize(c.limit);
    } else {
      // /dev/full can be opened but refuses each write with "no space left", so creating the list
      // succeeds and only writing to it fails.
      ASSERT_EQ(symlink("/dev/full", site.site().Host("KVS/TRANSITLIST/OUTLIST.TMP").c_str()), 0);
    }
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.out, ConsoleLine("MAILHUB", "Sending mail when line is clear")), c.sends);
    EXPECT_EQ(site.site().ReadFile("KVS/TRANSITLIST/OUTLIST"), before);
    EXPECT_FALSE(site.site().Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
    EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", c.text)));
    EXPECT_TRUE(Contains(site.site().ReadFile("KVS/LOG/TRACE.LOG"), c.text));
  }
}

// Items 1 and 3 are pending, 2 and 4 already sent. The mix shows that rewriting the list neither
// drops, moves nor doubles an item when sent and skipped ones alternate.
TEST_F(OutboundRunTest, ItemsKeepTheirOrderAndCount) {
  site_.site().WriteFile("KVS/SET/FAX.001", PageBytes(Lines(1, 'b')));
  std::vector<ListItem> items;
  for (int16_t i = 1; i <= 4; ++i) {
    OutItem o;
    o.number = i;
    o.files = "SET\\FAX.001";
    o.status = i % 2 ? faxgate::kStatusPending : faxgate::kStatusSent;
    items.push_back(MakeItem(o));
  }
  site_.WriteOutList(items);
  ASSERT_EQ(Mailhub().status, 0);
  std::vector<ListItem> after = site_.OutList();
  ASSERT_EQ(after.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after[i].item_number(), static_cast<int16_t>(i + 1));
  // The skipped items are compared as raw bytes, so a change in a field that has no check of its
  // own would show as well.
  EXPECT_TRUE(after[1].bytes == items[1].bytes);
  EXPECT_TRUE(after[3].bytes == items[3].bytes);
  EXPECT_EQ(after[0].status(), faxgate::kStatusSent);
  EXPECT_EQ(after[2].status(), faxgate::kStatusSent);
  EXPECT_EQ(site_.Starts("CFAXSEND").size(), 2u);
}

}  // namespace
