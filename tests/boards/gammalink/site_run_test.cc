// Whole GammaLink sites run by the real gateway programs (mailhub-gammalink,
// outtray) with this board installed in \GAMMA\ and no scripted stand-in:
// faxes of every kind sent, a busy number retried, a number that never
// answers rejected, a received fax routed and printed. Pixels are checked
// where the remote's folder keeps what it received.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/endian.h"
#include "lib/site_lock.h"
#include "tests/boards/gammalink/board_site.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

namespace fs = std::filesystem;
using namespace boards;

// SetUp links each of these names to the same gammalink-board executable. A program the gateway
// starts under a name not listed here would not be this board.
constexpr const char* kBoardPrograms[] = {"GCL.EXE",  "GFQFLUSH.EXE", "FAXC.EXE", "FAXW.EXE", "FAXPCL.EXE",
                                          "FAXPS.EXE", "FAXE.EXE",    "FAXA.EXE", "FAXV.EXE", "FAXP.EXE"};


// True when the remote's page is the sent page: the same pixels, below the
// page header strip a T.30 session puts on top as a sending machine does,
// 32 rows at fine resolution and 16 at standard (the rules line adds none).
bool Carries(const FaxPage& remote, const FaxPage& sent, bool header_line) {
  if (!header_line) return SamePixels(remote, sent);
  // The strip has the same height on paper at both resolutions, so fine needs twice the rows. A
  // standard page of 500 rows must come back with 516, and its row 0 is then compared with remote
  // row 16.
  const int top = sent.resolution == Resolution::kFine ? 32 : 16;
  if (remote.width != sent.width || remote.resolution != sent.resolution || remote.height != sent.height + top) {
    return false;
  }
  for (int y = 0; y < sent.height; ++y) {
    // Only rows below the strip are compared; what the header itself shows is not checked.
    if (!std::equal(sent.row(y), sent.row(y) + sent.row_bytes(), remote.row(top + y))) return false;
  }
  return true;
}

// The dark pixels of one page of a PDF as pdftoppm draws it in grey; -1
// when it cannot.
long PdfPageInk(const TempSite& site, const std::string& rel, int page) {
  const std::string n = std::to_string(page);
  // The page is drawn at a low 40 dpi, enough to tell ink from blank paper. The shell pattern is
  // there because pdftoppm adds the page number to the name SHOT itself.
  RunResult r = RunShellCommand(site, "pdftoppm -f " + n + " -l " + n + " -r 40 -gray " +
                                          ShellQuote(site.Host(rel)) + " " + ShellQuote(site.Host("SHOT")) +
                                          " && cat " + ShellQuote(site.root()) + "/SHOT*.pgm");
  int w = 0, h = 0, max = 0, used = 0;
  // %n is not counted in what sscanf returns, so 3 means that width, height and maximum were all
  // read; used then holds the length of the header text.
  if (r.status != 0 || std::sscanf(r.out.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used) != 3) return -1;
  // A single whitespace byte follows the maximum in a P5 header, hence the 1. The pixels come
  // after it, one byte each.
  const std::string pixels = r.out.substr(static_cast<size_t>(used) + 1);
  if (pixels.size() < static_cast<size_t>(w) * h) return -1;
  return std::count_if(pixels.begin(), pixels.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// The page count pdfinfo gives, -1 when it gives none.
int PdfPages(const TempSite& site, const std::string& rel) {
  RunResult info = RunShellCommand(site, "pdfinfo " + ShellQuote(site.Host(rel)));
  size_t at = info.out.find("Pages:");
  // The 6 steps over "Pages:", and atoi skips the blanks before the number.
  return info.status == 0 && at != std::string::npos ? std::atoi(info.out.c_str() + at + 6) : -1;
}

// Every site runs on the rules line and on the simulated line, whose T.30
// session carries the pages coded and decoded again.
class SiteRunTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    g_.WriteSetup(GammaSite::DefaultSetup());
    // The board's programs are this board, under their DOS names.
    for (const char* p : kBoardPrograms) {
      const std::string host = g_.site().Host(std::string("GAMMA/") + p);
      // symlink fails when the name exists, so anything already there under this name has to go
      // first.
      std::remove(host.c_str());
      ASSERT_EQ(symlink((std::string(FAXGATE_BIN_DIR) + "/gammalink-board").c_str(), host.c_str()), 0);
    }
    Config("");
  }

  // BOARD.CFG with the rules line and the given remotes.
  void Config(const std::string& rules, const std::string& print = "") {
    // The file is written anew each time, so a second call drops the earlier rules and print
    // command. The rules follow directly on the line setting and so belong to the [line] part;
    // they must end with a newline, or the [print] heading would run into them.
    std::string config = std::string("[line]\nline = ") + GetParam() + "\n" + rules;
    // With no command the whole part is left out, since an empty print command is an error in
    // BOARD.CFG.
    if (!print.empty()) config += "[print]\ncommand = " + print + "\n";
    g_.Write("BOARD.CFG", config);
  }

  static ListItem Item(int16_t number, const std::string& files, const std::string& options,
                       const std::string& fax_number, int16_t attempts = 3) {
    ListItem item = GammaSite::FaxItem(number, files, options);
    // The fax number goes in as a person would type it, blanks included; the remote folders are
    // named by the digits dialled.
    item.set_text(kFaxNumberField, fax_number);
    item.set_attempts_left(attempts);
    return item;
  }

  // Runs one pass of the gateway. A failed ASSERT here ends only this helper: the test goes on and
  // its own checks fail after it.
  void Pass(const std::vector<std::string>& args = {}) {
    RunResult r = g_.Mailhub(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void Work() {
    // With a retry wait of 0, a job that met a busy or silent number can be called again by the
    // very next Work, which the retry tests rely on.
    RunResult r = g_.Run("gammalink-board", {"work", "--retry-wait", "0"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  void WritePcxFile(const std::string& rel, const FaxPage& page) {
    g_.Write(rel, "");
    ASSERT_TRUE(WritePcx(g_.site().Host(rel), page).ok());
  }
  // Builds a DCX by hand: an opening number, one offset for each page, a zero that ends the table,
  // then the PCX files one after another. PAGE.PCX is a scratch file that each page overwrites.
  void WriteDcxFile(const std::string& rel, const std::vector<FaxPage>& pages) {
    std::vector<std::string> pcx;
    for (size_t i = 0; i < pages.size(); ++i) {
      WritePcxFile("PAGE.PCX", pages[i]);
      pcx.push_back(g_.Read("PAGE.PCX"));
    }
    // Two words more than there are pages, for the opening number and the ending zero. The string
    // starts as zeros, so the last entry needs no write. Two pages give 16 bytes: the first page
    // starts at 16, the second at 16 plus the size of the first.
    std::string dcx(4 * (pages.size() + 2), '\0');
    auto* p = reinterpret_cast<unsigned char*>(dcx.data());
    dos::EncodeU32(p, 987654321u);
    uint32_t at = static_cast<uint32_t>(dcx.size());
    for (size_t i = 0; i < pcx.size(); ++i) {
      dos::EncodeU32(p + 4 * (i + 1), at);
      at += static_cast<uint32_t>(pcx[i].size());
    }
    for (const std::string& page : pcx) dcx += page;
    g_.Write(rel, dcx);
  }

  // The pages of the remote's last call.
  std::vector<FaxPage> RemotePages(const std::string& digits) {
    std::vector<std::string> calls;
    std::error_code ec;
    // With ec given, a missing folder yields an empty range and not an exception, so a number
    // never called ends in the failure message below.
    for (const auto& e : fs::directory_iterator(g_.site().Host("REMOTE/" + digits), ec)) {
      if (e.path().extension() == ".TIF") calls.push_back(e.path().string());
    }
    // The directory gives its entries in no set order. After sorting, the last name stands for the
    // last call, so this relies on file names that rise from call to call.
    std::sort(calls.begin(), calls.end());
    std::vector<FaxPage> pages;
    if (calls.empty()) {
      ADD_FAILURE() << "no call reached " << digits;
      return pages;
    }
    // A failure is recorded but the pages are still returned, perhaps none, so callers check the
    // size before they index.
    EXPECT_TRUE(ReadFaxTiff(calls.back(), &pages).ok()) << calls.back();
    return pages;
  }

  // Only the simulated line puts the header strip on a page. Carries needs to know, to expect
  // either equal pages or pages moved down.
  bool HeaderLine() const { return std::string(GetParam()) == "simulated"; }

  GammaSite g_;
};

TEST_P(SiteRunTest, FaxesOfEveryKindAreSentAndConfirmed) {
  const FaxPage pcx_page = MarkedPage(3, Resolution::kStandard, 500);
  // The two pages differ in resolution and height, so a send that used one setting for the whole
  // document would be noticed.
  const std::vector<FaxPage> dcx_pages = {MarkedPage(4, Resolution::kFine, 600),
                                          MarkedPage(9, Resolution::kStandard, 400)};
  WritePcxFile("KVS/PIC.PCX", pcx_page);
  WriteDcxFile("KVS/PAGES.DCX", dcx_pages);
  WritePcxFile("KVS/LOGO.PCX", MarkedPage(1, Resolution::kFine, 80));
  g_.Write("KVS/BANNER.TXT", "Pallex fax gateway\r\n");
  g_.Write("KVS/LETTER.TXT", "Dear Jane,\r\n\r\nthe parts you asked for are on their way.\r\n\r\nJohn\r\n");
  g_.Write("KVS/NOTE.TXT", "A short note.\r\n");
  g_.Write("KVS/REPORT.PS",
           "%!PS\nnewpath 72 500 moveto 400 500 lineto 400 700 lineto 72 700 lineto closepath fill\n"
           "/Helvetica findfont 24 scalefont setfont 72 400 moveto (Quarterly report) show\nshowpage\n");
  // Five kinds of fax in one list: text with a cover page, a PCX, a DCX, PostScript, and text
  // joined with a picture. P0 leaves the cover out, which is why item 2 arrives as one page and
  // item 1 as two.
  g_.WriteOutList({Item(1, "LETTER.TXT", "", "555 0001"), Item(2, "PIC.PCX", "P0", "555 0002"),
                   Item(3, "PAGES.DCX", "P0", "555 0003"), Item(4, "REPORT.PS", "P0", "555 0004"),
                   Item(5, "NOTE.TXT,PIC.PCX", "P0", "555 0005")});

  // The order matters: the first pass hands the faxes to the board, Work places the calls, and the
  // second pass collects the results. Until that second pass the list still says submitted.
  Pass();
  for (const ListItem& item : g_.OutList()) {
    EXPECT_EQ(item.status(), kStatusSubmitted) << item.item_number() << ": " << item.notice_text();
  }
  Work();
  Pass();
  for (const ListItem& item : g_.OutList()) {
    EXPECT_EQ(item.status(), kStatusSent) << item.item_number() << ": " << item.notice_text();
    // rfind with position 0 looks only at the start of the text, so this asks whether the notice
    // begins with these words.
    EXPECT_EQ(item.notice_text().rfind("Confirmed to CSID ", 0), 0u) << item.notice_text();
  }

  // The cover page with the logo's pixels at its top, then the letter.
  std::vector<FaxPage> letter = RemotePages("05550001");
  ASSERT_EQ(letter.size(), 2u);
  EXPECT_TRUE(HasInk(letter[0]) && HasInk(letter[1]));
  const FaxPage logo = MarkedPage(1, Resolution::kFine, 80);
  // The cover may be drawn at either resolution, so the logo is looked for as it was made and also
  // scaled to the page.
  EXPECT_TRUE(ContainsRows(letter[0], logo) || ContainsRows(letter[0], ToResolution(logo, letter[0].resolution)));

  std::vector<FaxPage> pcx = RemotePages("05550002");
  ASSERT_EQ(pcx.size(), 1u);
  EXPECT_TRUE(Carries(pcx[0], pcx_page, HeaderLine()));
  std::vector<FaxPage> dcx = RemotePages("05550003");
  ASSERT_EQ(dcx.size(), 2u);
  EXPECT_TRUE(Carries(dcx[0], dcx_pages[0], HeaderLine()));
  EXPECT_TRUE(Carries(dcx[1], dcx_pages[1], HeaderLine()));
  std::vector<FaxPage> ps = RemotePages("05550004");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_TRUE(HasInk(ps[0]));
  std::vector<FaxPage> two = RemotePages("05550005");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(HasInk(two[0]));
  // The files are sent in the order of the item's list, so the picture comes second.
  EXPECT_TRUE(Carries(two[1], pcx_page, HeaderLine()));

  // Confirmed jobs leave nothing behind in OUTGOING.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(g_.site().Host("KVS/OUTGOING"))) left.push_back(e.path().filename());
  // The name of the first file left is part of the failure message only, so front() is not called
  // on an empty list.
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_P(SiteRunTest, QualityModeConvertsTextAndCoverOnTheGatewaySide) {
  WritePcxFile("KVS/LOGO.PCX", MarkedPage(2, Resolution::kFine, 60));
  std::string letter;
  // Eighty lines are too many for one page: the text takes two, and with the cover that makes the
  // "1 of 3" looked for below.
  for (int i = 1; i <= 80; ++i) letter += "Line " + std::to_string(i) + " of a long letter\r\n";
  g_.Write("KVS/LONG.TXT", letter);
  g_.WriteOutList({Item(3, "LONG.TXT", "F", "555 0009")});  // F: fine
  Pass({"/q"});
  ASSERT_EQ(g_.OutList()[0].status(), kStatusSubmitted) << g_.OutList()[0].notice_text();
  // The cover is text made by the gateway before anything is sent, so its page count must already
  // include both pages of the letter.
  EXPECT_NE(g_.Read("KVS/COVER.DOC").find("PAGE:    1 of 3 "), std::string::npos) << g_.Read("KVS/COVER.DOC");
  Work();
  Pass({"/q"});
  EXPECT_EQ(g_.OutList()[0].status(), kStatusSent) << g_.OutList()[0].notice_text();
  std::vector<FaxPage> pages = RemotePages("05550009");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].resolution, Resolution::kStandard);  // the cover, as the gateway asks
  // The logo was made fine but the cover is standard, so both the scaled rows and the original
  // ones are accepted.
  EXPECT_TRUE(ContainsRows(pages[0], ToResolution(MarkedPage(2, Resolution::kFine, 60), Resolution::kStandard)) ||
              ContainsRows(pages[0], MarkedPage(2, Resolution::kFine, 60)));
  // The F option applies to the letter's pages; they must arrive fine even though the cover before
  // them did not.
  for (size_t i = 1; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].resolution, Resolution::kFine) << i;
    EXPECT_TRUE(HasInk(pages[i])) << i;
  }
}

TEST_P(SiteRunTest, BadPatchFileRejectsTheFaxWithTheBoardStatus) {
  g_.Write("KVS/NOTE.TXT", "A note.\r\n");
  // The log is searched for SPEED alone: that is the line that has to stop the job, after a
  // PRIORITY line ahead of it.
  g_.Write("KVS/PATCH.GCL", "PRIORITY 5\r\nSPEED FAST\r\n");
  g_.WriteOutList({Item(4, "NOTE.TXT", "P0", "555 0010")});
  Pass();
  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 1u);
  // The fax is rejected in the first pass, at submission, with no call made.
  EXPECT_EQ(items[0].status(), kStatusRejected);
  EXPECT_EQ(items[0].notice_text(),
            "Task submission error at gateway.|  Error 4001 - Contact your Communications Administrator for details"
            "|Please contact your Communications Administrator.");
  // The same failure is followed through three places: the notice carries 4001, GCLTALK.LOG the
  // reason in words, and ERRCODE.LOG the status.
  EXPECT_NE(g_.Read("KVS/GCLTALK.LOG").find("unknown command SPEED"), std::string::npos) << g_.Read("KVS/GCLTALK.LOG");
  EXPECT_NE(g_.Read("KVS/ERRCODE.LOG").find("Current status: 4001"), std::string::npos);
  // Nothing was queued, and the job's files are gone.
  Work();
  // Each call that reaches a remote leaves a file under REMOTE, so a missing folder shows that
  // Work had nothing to dial.
  EXPECT_FALSE(g_.Exists("REMOTE"));
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F001P001.TIF"));
}

TEST_P(SiteRunTest, BusyNumberIsRetriedThenConfirmed) {
  // The pattern is the number as dialled, the 0 prefix and then 55501. "busy 1" makes the first
  // call busy and lets the next one through to a fax machine with this CSID.
  Config("055501 = busy 1, csid \"REMOTE ONE\"\n");
  g_.Write("KVS/NOTE.TXT", "Please call back.\r\n");
  g_.WriteOutList({Item(7, "NOTE.TXT", "P0", "555 01")});
  Pass();
  Work();
  Pass();  // the busy call is counted and the fax submitted again
  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].status(), kStatusSubmitted);
  // The item began with 3 attempts and the busy call used one. The pass submitted it again at
  // once, so its status is submitted and not a failure.
  EXPECT_EQ(items[0].attempts_left(), 2);
  EXPECT_NE(g_.Read("KVS/LOG/TRACE.LOG").find("Error 3931 - Consistent busy tone detected at remote fax"),
            std::string::npos);
  Work();
  Pass();
  items = g_.OutList();
  EXPECT_EQ(items[0].status(), kStatusSent);
  const std::string notice = items[0].notice_text();
  EXPECT_EQ(notice.rfind("Confirmed to CSID REMOTE ONE on ", 0), 0u) << notice;
  // One busy call and one good one make the 2 attempts.
  EXPECT_NE(notice.find("|  1 items sent after 2 attempts in "), std::string::npos) << notice;
}

TEST_P(SiteRunTest, NumberThatNeverAnswersIsRejectedWithItsReason) {
  // The star takes whatever digits are dialled ahead of 0666, so the rule holds with or without a
  // prefix.
  Config("*0666 = no answer\n");
  g_.Write("KVS/NOTE.TXT", "Nobody home.\r\n");
  // The board repeats the call itself (/r): RETRY 3, one gateway attempt.
  g_.WriteOutList({Item(8, "NOTE.TXT", "P0", "0666")});
  Pass({"/r"});
  // Each round is one call and one pass. After calls 1 and 2 the board still has tries left, so
  // the item stays submitted and its notice carries status 3912. The third call uses up RETRY 3,
  // and only then is the fax rejected.
  for (int call = 0; call < 3; ++call) {
    Work();
    Pass({"/r"});
    std::vector<ListItem> items = g_.OutList();
    ASSERT_EQ(items.size(), 1u);
    if (call < 2) {
      EXPECT_EQ(items[0].status(), kStatusSubmitted) << call;
      EXPECT_NE(items[0].notice_text().find("- status 3912."), std::string::npos) << items[0].notice_text();
    } else {
      EXPECT_EQ(items[0].status(), kStatusRejected);
      const std::string notice = items[0].notice_text();
      EXPECT_EQ(notice.rfind("Last attempt on ", 0), 0u) << notice;
      EXPECT_NE(notice.find("failed. | Reason: Error 3912 - No answer,busy or incorrect phone number."),
                std::string::npos)
          << notice;
    }
  }
}

TEST_P(SiteRunTest, ReceivedFaxReachesInlistIncomingThePrintQueueAndThePrinter) {
  const FaxPage scanned = MarkedPage(5, Resolution::kStandard, 700);
  WritePcxFile("SCAN.PCX", scanned);
  g_.Write("MEMO.TXT", "Memo from the head office.\n");
  // One call with two documents, a picture of one page and a short text, gives the 2 pages named
  // in the notice.
  RunResult r = g_.Run("gammalink-board", {"receive", "--csid", "+1 555 0100", g_.site().Host("SCAN.PCX"),
                                           g_.site().Host("MEMO.TXT")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // With an empty list the pass has nothing to send, so what follows comes from the received fax
  // alone.
  g_.WriteOutList({});
  Pass();

  std::vector<ListItem> inlist = g_.InList();
  ASSERT_EQ(inlist.size(), 1u);
  EXPECT_EQ(inlist[0].notice_text(), "2 page fax received from CSID +1 555 0100");
  EXPECT_EQ(inlist[0].recipient(), "GATEADMIN");
  // One DCX of fine PCX pages with the received pixels.
  const std::string dcx = g_.Read("KVS/" + [&] {
    std::string f = inlist[0].file_list();
    std::replace(f.begin(), f.end(), '\\', '/');
    return f;
  }());
  // The four words read below take bytes 0 to 15, so the file must be longer than 16 bytes before
  // they are touched.
  ASSERT_GT(dcx.size(), 16u);
  auto* d = reinterpret_cast<const unsigned char*>(dcx.data());
  ASSERT_EQ(dos::DecodeU32(d), 987654321u);
  const uint32_t first = dos::DecodeU32(d + 4);
  const uint32_t second = dos::DecodeU32(d + 8);
  // The zero right after two offsets ends the table, so the file has exactly two pages.
  EXPECT_EQ(dos::DecodeU32(d + 12), 0u);
  // Checked before the span is made: the length second - first is unsigned and would wrap if the
  // offsets were out of order.
  ASSERT_TRUE(first < second && second < dcx.size());
  std::vector<FaxPage> page1;
  ASSERT_TRUE(
      ReadDocumentBytes(std::span(d + first, second - first), "page 1", DocumentKind::kPcx, TextLayout(), &page1).ok());
  ASSERT_EQ(page1.size(), 1u);
  EXPECT_EQ(page1[0].resolution, Resolution::kFine);
  // The fax came in at standard resolution but is stored fine, so the scan is scaled the same way
  // before the pixels are compared.
  EXPECT_TRUE(SamePixels(page1[0], ToResolution(scanned, Resolution::kFine)));

  // Both pages share the fax number A001 and differ in the page number. The print run below names
  // the first page's file and still puts both into one PDF.
  EXPECT_TRUE(g_.Exists("KVS/OUTTRAY/A001P001.TIF"));
  EXPECT_TRUE(g_.Exists("KVS/OUTTRAY/A001P002.TIF"));
  r = g_.Outtray();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Fax A001P001.TIF has finished printing."), std::string::npos) << r.out;
  EXPECT_FALSE(g_.Exists("KVS/OUTTRAY/A001P001.TIF"));
  // No print command is configured here, so the finished PDF stays in PRINTED.
  ASSERT_TRUE(g_.Exists("PRINTED/A001.PDF"));
  EXPECT_EQ(PdfPages(g_.site(), "PRINTED/A001.PDF"), 2);
  // A page count of 2 would also fit blank pages, so the first page is drawn and its dark pixels
  // counted.
  EXPECT_GT(PdfPageInk(g_.site(), "PRINTED/A001.PDF", 1), 0);
}

TEST_P(SiteRunTest, OwnReceiveOnlyCollectsTheBoardUsersFaxes) {
  g_.Write("NOTE.TXT", "For the gateway.\n");
  const std::string note = g_.site().Host("NOTE.TXT");
  ASSERT_EQ(g_.Run("gammalink-board", {"receive", "--csid", "ONE", "--user", "PALLEX", note}).status, 0);
  // This fax names no user, so it is not one of the PALLEX faxes that the /s pass is limited to.
  ASSERT_EQ(g_.Run("gammalink-board", {"receive", "--csid", "TWO", note}).status, 0);
  g_.WriteOutList({});
  Pass({"/s"});
  std::vector<ListItem> inlist = g_.InList();
  ASSERT_EQ(inlist.size(), 1u);
  EXPECT_EQ(inlist[0].notice_text(), "1 page fax received from CSID ONE");
  // The other fax stays with the board until a pass takes every fax.
  Pass();
  inlist = g_.InList();
  ASSERT_EQ(inlist.size(), 2u);
  EXPECT_EQ(inlist[1].notice_text(), "1 page fax received from CSID TWO");
  // A further pass must add nothing: a fax already collected is not taken twice.
  Pass();
  EXPECT_EQ(g_.InList().size(), 2u);
}

TEST_P(SiteRunTest, PrintCommandGetsThePdfAndItsFailureIsReported) {
  // A print program that keeps what it is given, then one that fails.
  g_.Write("PRINTER.SH", "#!/bin/sh\ncp \"$1\" \"$FAXGATE_DRIVE_C/PRINTJOB.PDF\"\n");
  g_.Write("BROKEN.SH", "#!/bin/sh\nexit 1\n");
  // The board is to run the scripts directly by path, so they need the execute bit.
  chmod(g_.site().Host("PRINTER.SH").c_str(), 0755);
  chmod(g_.site().Host("BROKEN.SH").c_str(), 0755);
  for (int page = 1; page <= 3; ++page) {
    g_.Write("KVS/OUTTRAY/A010P00" + std::to_string(page) + ".TIF", "");
    // A010 gets three files of one page each, A011 a single one, so the test can see how page
    // files are gathered into faxes.
    ASSERT_TRUE(WriteFaxTiff(g_.site().Host("KVS/OUTTRAY/A010P00" + std::to_string(page) + ".TIF"),
                             std::vector<FaxPage>{MarkedPage(page)}, FaxCoding::kG4)
                    .ok());
  }
  g_.Write("KVS/OUTTRAY/A011P001.TIF", "");
  ASSERT_TRUE(WriteFaxTiff(g_.site().Host("KVS/OUTTRAY/A011P001.TIF"), std::vector<FaxPage>{MarkedPage(7)},
                           FaxCoding::kG4)
                  .ok());
  Config("", g_.site().Host("PRINTER.SH"));
  RunResult r = g_.Outtray();
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Fax A010P001.TIF has finished printing."), std::string::npos) << r.out;
  EXPECT_EQ(PdfPages(g_.site(), "PRINTJOB.PDF"), 3);
  // One run of outtray prints one fax: the three pages of A010 went out together and A011 waits
  // for the next run.
  EXPECT_TRUE(g_.Exists("KVS/OUTTRAY/A011P001.TIF"));

  Config("", g_.site().Host("BROKEN.SH"));
  r = g_.Outtray();
  // The failed print shows in the output and not in the exit status, which stays 0.
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("ERROR: FAXP returned error = 3, check printer status."), std::string::npos) << r.out;
  // The queue drops the fax; its pages are kept for a later print.
  EXPECT_FALSE(g_.Exists("KVS/OUTTRAY/A011P001.TIF"));
  EXPECT_EQ(PdfPages(g_.site(), "PRINTED/A011.PDF"), 1);
}

TEST_P(SiteRunTest, ColourDcxPagesAreSentWithTheirPixels) {
  // ImageMagick writes every DCX page in three 8-bit planes, even from a
  // black-and-white picture; the board reads it back to the same pixels.
  const FaxPage page = MarkedPage(4, Resolution::kStandard, 200);
  // A P4 picture is a text header followed by packed bits, a set bit being black and each row
  // filled up to whole bytes. The page's own bits are appended unchanged, so they have to be laid
  // out the same way.
  std::string pbm = "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
  pbm.append(page.bits.begin(), page.bits.end());
  g_.Write("KVS/PAGE.PBM", pbm);
  RunResult made = RunShellCommand(g_.site(), "convert " + ShellQuote(g_.site().Host("KVS/PAGE.PBM")) + " " +
                                                  ShellQuote(g_.site().Host("KVS/COLOUR.DCX")));
  ASSERT_EQ(made.status, 0) << made.err;
  g_.WriteOutList({Item(6, "COLOUR.DCX", "P0", "555 0030")});
  Pass();
  Work();
  Pass();
  ListItem item = g_.OutList()[0];
  EXPECT_EQ(item.status(), kStatusSent) << item.notice_text();
  std::vector<FaxPage> pages = RemotePages("05550030");
  ASSERT_EQ(pages.size(), 1u);
  // The test does not fix which resolution the converted file is sent at, so the original is
  // scaled to whatever arrived.
  EXPECT_TRUE(Carries(pages[0], ToResolution(page, pages[0].resolution), HeaderLine()));
}

TEST_P(SiteRunTest, BoardCommandsWaitForTheSitesTurn) {
  // Another program holds the site's lock while the command starts.
  const std::string holder = "unset FAXGATE_LOCK_HOLDER; FAXGATE_LOCK_WAIT=0 flock " +
                             ShellQuote(g_.site().Host("KVS/FAXGATE.LCK")) + " ";
  RunResult r = g_.Run("gammalink-board", {"work"}, holder);
  EXPECT_EQ(r.status, kExitSiteLocked) << r.out << r.err;
  // The same command without the holder succeeds, so the refusal above came from the lock.
  r = g_.Run("gammalink-board", {"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = g_.Run("gammalink-board", {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: gammalink-board work", 0), 0u) << r.out;
}

// Each test runs once for each name. Config writes the name into BOARD.CFG as the line setting and
// HeaderLine compares it, so another name must be one the settings accept and needs its answer in
// HeaderLine.
INSTANTIATE_TEST_SUITE_P(Lines, SiteRunTest, ::testing::Values("rules", "simulated"));

}  // namespace
}  // namespace faxgate::testing
