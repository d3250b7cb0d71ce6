// Whole CFAX sites on our own board: several runs of the real mailhub-cfax,
// flipset and sheetout with cfax-board as \CFAX\'s programs, the line
// taking its outcomes from BOARD.CFG. What reached each remote is read
// back from its folder, what was printed from the PDF.
#include <gtest/gtest.h>

#include "boards/pages/documents.h"
#include "flipset/dcx_format.h"
#include "tests/boards/cfax/board_site.h"

namespace {

using faxgate::ListItem;
using faxgate::boards::FaxPage;
using faxgate::testing::BoardSite;
using faxgate::testing::Contains;
using faxgate::testing::HoldsPicture;
using faxgate::testing::Ink;
using faxgate::testing::MakeItem;
using faxgate::testing::MergedRows;
using faxgate::testing::OutItem;
using faxgate::testing::Picture;
using faxgate::testing::RunResult;
using faxgate::testing::StartsWithPicture;
using faxgate::testing::TestPicture;

constexpr const char kLetter[] =
    "Hans Muster\r\nBahnhofstrasse 1\r\n\r\nDear Hans,\r\n\r\n"
    "the parts you ordered are ready and leave tomorrow.\r\n\r\nAnna Berg\r\n";

constexpr const char kPostScript[] =
    "%!PS-Adobe-3.0\n/Helvetica findfont 24 scalefont setfont\n"
    "72 700 moveto (Price list 1997) show\n72 600 moveto 400 0 rlineto 0 20 rlineto\n"
    "-400 0 rlineto closepath fill\nshowpage\n";

OutItem Item(int16_t number, const std::string& files, const std::string& fax,
             const std::string& options = "P0") {
  OutItem o;
  o.number = number;
  o.files = files;
  o.fax_number = fax;
  o.options = options;
  return o;
}

// Every site runs once on the rules line and once on the simulated line,
// whose T.30 session carries the pages coded and decoded again.
class SiteRunTest : public ::testing::TestWithParam<const char*> {
 protected:
  SiteRunTest() { Rules(""); }
  // BOARD.CFG's [line] part: the line of the run and the remotes' rules.
  void Rules(const std::string& rules) {
    site_.Board(std::string("[line]\nline = ") + GetParam() + "\n" + rules);
  }
  RunResult Mailhub() {
    RunResult r = site_.Run("mailhub-cfax", {});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r;
  }
  BoardSite site_;
};

TEST_P(SiteRunTest, EveryKindOfAttachmentIsSent) {
  const Picture logo = TestPicture(500, 60);
  const Picture drawing = TestPicture(900, 400);
  const Picture scan1 = TestPicture(640, 300);
  const Picture scan2 = TestPicture(320, 500);
  site_.WritePcx("KVS/LOGO.PCX", logo, 98);
  site_.site().WriteFile("KVS/DOCS/0042.TXT", kLetter);
  site_.WritePcx("KVS/DOCS/0043.PCX", drawing, 98);
  site_.WriteDcx("KVS/DOCS/0044.DCX", {scan1, scan2}, 196);
  site_.site().WriteFile("KVS/DOCS/0045.PS", kPostScript);
  site_.site().WriteFile("KVS/DOCS/0046.TXT", "Please find the drawing attached.\r\n");
  site_.WritePcx("KVS/DOCS/0047.PCX", drawing, 196);
  site_.site().WriteFile("KVS/DOCS/0048.TXT", kLetter);
  site_.WriteOutList({MakeItem(Item(1, "DOCS\\0042.TXT", "555 0001", "P1")),
                      MakeItem(Item(2, "DOCS\\0043.PCX", "555 0002")),
                      MakeItem(Item(3, "DOCS\\0044.DCX", "555 0003")),
                      MakeItem(Item(4, "DOCS\\0045.PS", "555 0004")),
                      MakeItem(Item(5, "DOCS\\0046.TXT,DOCS\\0047.PCX", "555 0005")),
                      MakeItem(Item(6, "DOCS\\0048.TXT", "555 0006", "P1F"))});
  Mailhub();

  const std::vector<ListItem> items = site_.OutList();
  ASSERT_EQ(items.size(), 6u);
  const int pages[] = {2, 1, 2, 1, 2, 2};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].status(), faxgate::kStatusSent) << i << ": " << items[i].notice_text();
    EXPECT_TRUE(
        Contains(items[i].notice_text(), " " + std::to_string(pages[i]) + " pages sent in "))
        << items[i].notice_text();
  }

  // The letter: the cover (logo on top, then the cover text) and the text.
  std::vector<FaxPage> letter = site_.RemotePages("95550001", 1);
  ASSERT_EQ(letter.size(), 2u);
  EXPECT_TRUE(StartsWithPicture(letter[0], logo));
  EXPECT_GT(faxgate::testing::InkIn(letter[0], logo.height, letter[0].height), 1000)
      << "no cover text under the logo";
  EXPECT_EQ(letter[0].height, 11 * 98);
  EXPECT_GT(Ink(letter[1]), 1000);

  // The pictures arrive with their own pixels, at their resolution.
  std::vector<FaxPage> pcx = site_.RemotePages("95550002", 1);
  ASSERT_EQ(pcx.size(), 1u);
  EXPECT_TRUE(HoldsPicture(pcx[0], drawing));
  EXPECT_EQ(pcx[0].resolution, faxgate::boards::Resolution::kStandard);
  std::vector<FaxPage> dcx = site_.RemotePages("95550003", 1);
  ASSERT_EQ(dcx.size(), 2u);
  EXPECT_TRUE(HoldsPicture(dcx[0], scan1));
  EXPECT_TRUE(HoldsPicture(dcx[1], scan2));
  EXPECT_EQ(dcx[0].resolution, faxgate::boards::Resolution::kFine);

  std::vector<FaxPage> ps = site_.RemotePages("95550004", 1);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_GT(Ink(ps[0]), 5000);

  // A fine picture in a standard call: each pair of its rows merged.
  std::vector<FaxPage> two = site_.RemotePages("95550005", 1);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_GT(Ink(two[0]), 500);
  EXPECT_TRUE(HoldsPicture(two[1], MergedRows(drawing)));
  EXPECT_EQ(two[1].resolution, faxgate::boards::Resolution::kStandard);

  // Fine (option F): the cover and the text at 196 lines an inch, the
  // standard logo's rows doubled.
  std::vector<FaxPage> fine = site_.RemotePages("95550006", 1);
  ASSERT_EQ(fine.size(), 2u);
  EXPECT_EQ(fine[0].resolution, faxgate::boards::Resolution::kFine);
  EXPECT_EQ(fine[0].height, 11 * 196);
  EXPECT_EQ(fine[1].resolution, faxgate::boards::Resolution::kFine);
  for (int y = 0; y < logo.height; ++y)
    for (int x = 0; x < logo.width; ++x)
      ASSERT_TRUE(fine[0].pixel(x, 2 * y) == logo.at(x, y) &&
                  fine[0].pixel(x, 2 * y + 1) == logo.at(x, y))
          << x << "," << y;
  EXPECT_GT(faxgate::testing::InkIn(fine[1], 0, 300), 1000);

  // The attachments are back in place, the job files gone.
  EXPECT_TRUE(site_.site().Exists("KVS/DOCS/0043.PCX"));
  EXPECT_TRUE(site_.Files("KVS/OUTGOING").empty());
}

TEST_P(SiteRunTest, FineLogoCoverKeepsTheTextAtStandardHeight) {
  // The cover's text is joined to the logo's page by its lines, so the
  // logo must come at the call's resolution for the text to keep its size.
  const Picture logo = TestPicture(500, 61);
  site_.WritePcx("KVS/LOGO.PCX", logo, 196);
  site_.site().WriteFile("KVS/DOCS/0042.TXT", kLetter);
  site_.WriteOutList({MakeItem(Item(1, "DOCS\\0042.TXT", "555 0001", "P1"))});
  Mailhub();
  ASSERT_EQ(site_.OutList()[0].status(), faxgate::kStatusSent) << site_.OutList()[0].notice_text();

  // The cover text on its own, as CONVERT sets it at standard resolution.
  site_.site().WriteFile("CFAX/TMP~FILE.$$$", site_.site().ReadFile("KVS/COVER.DOC"));
  ASSERT_EQ(site_.RunBoard("CFAX", "CONVERT.EXE", {"\\CFAX\\TMP~FILE.$$$", "/g", "/s"}).status,
            0);
  std::vector<FaxPage> text;
  ASSERT_TRUE(faxgate::boards::ReadCfaxSet(site_.site().Host("CFAX/TMP~FILE"), &text).ok());
  ASSERT_FALSE(text.empty());
  ASSERT_GT(Ink(text[0]), 1000);

  std::vector<FaxPage> cover = site_.RemotePages("95550001", 1);
  ASSERT_EQ(cover.size(), 2u);
  EXPECT_EQ(cover[0].resolution, faxgate::boards::Resolution::kStandard);
  EXPECT_EQ(cover[0].height, 11 * 98);
  const Picture merged = MergedRows(logo);
  EXPECT_TRUE(StartsWithPicture(cover[0], merged));
  // Below the logo every row is the standard text's row, up to the sheet.
  for (int y = 0; y < text[0].height && merged.height + y < cover[0].height; ++y)
    for (int x = 0; x < text[0].width; ++x)
      ASSERT_EQ(cover[0].pixel(x, merged.height + y), text[0].pixel(x, y)) << x << "," << y;
}

TEST_P(SiteRunTest, BusyNumberIsTriedAgainAndConfirmed) {
  Rules("95550010 = busy 1, csid \"+41 55 555 00 10\"\n");
  site_.site().WriteFile("KVS/DOCS/0050.TXT", kLetter);
  site_.WriteOutList({MakeItem(Item(1, "DOCS\\0050.TXT", "555 0010"))});
  Mailhub();
  ListItem item = site_.OutList()[0];
  EXPECT_EQ(item.status(), faxgate::kStatusPending);
  EXPECT_EQ(item.attempts_left(), 2);
  EXPECT_TRUE(Contains(item.notice_text(), "Reason: Telephone line busy.")) << item.notice_text();
  EXPECT_TRUE(site_.RemoteCalls("95550010").empty());

  Mailhub();
  item = site_.OutList()[0];
  EXPECT_EQ(item.status(), faxgate::kStatusSent) << item.notice_text();
  EXPECT_TRUE(Contains(item.notice_text(), "Confirmed to Hans Muster at 555 0010 on "))
      << item.notice_text();
  EXPECT_EQ(site_.RemoteCalls("95550010"), std::vector<std::string>{"CALL0002.TIF"});
  EXPECT_EQ(site_.RemotePages("95550010", 2).size(), 1u);
}

TEST_P(SiteRunTest, NumberThatNeverAnswersIsRejectedWithItsReason) {
  Rules("95550020 = no answer\n");
  site_.site().WriteFile("KVS/DOCS/0060.TXT", kLetter);
  OutItem o = Item(1, "DOCS\\0060.TXT", "555 0020");
  o.attempts = 2;
  site_.WriteOutList({MakeItem(o)});
  Mailhub();
  EXPECT_EQ(site_.OutList()[0].status(), faxgate::kStatusPending);
  Mailhub();
  ListItem item = site_.OutList()[0];
  EXPECT_EQ(item.status(), faxgate::kStatusRejected);
  EXPECT_EQ(item.attempts_left(), 0);
  EXPECT_TRUE(Contains(item.notice_text(), "| Reason: No answer from receiving fax machine."))
      << item.notice_text();
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"),
                       "Reason: No answer from receiving fax machine."));
  // A final item is left alone by later runs.
  const std::string before = site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST");
  Mailhub();
  EXPECT_EQ(site_.site().ReadFile("KVS/TRANSITLIST/OUTLIST"), before);
  EXPECT_FALSE(site_.site().Exists("REMOTE/95550020/CALL0001.TIF"));
}

TEST_P(SiteRunTest, ColourDcxPagesAreSentWithTheirPixels) {
  // ImageMagick writes DCX pages of three 8-bit planes even from a
  // black-and-white picture; the converter reads them back to its pixels.
  const Picture picture = TestPicture(100, 50);
  site_.site().WriteFile("pic.pbm", faxgate::testing::PbmBytes(picture));
  site_.site().MakeDir("KVS/DOCS");
  RunResult made = faxgate::testing::RunShellCommand(
      site_.site(), "convert " + faxgate::testing::ShellQuote(site_.site().Host("pic.pbm")) + " " +
                        faxgate::testing::ShellQuote(site_.site().Host("KVS/DOCS/0070.DCX")));
  ASSERT_EQ(made.status, 0) << made.err;
  site_.WriteOutList({MakeItem(Item(1, "DOCS\\0070.DCX", "555 0030"))});
  Mailhub();
  ListItem item = site_.OutList()[0];
  EXPECT_EQ(item.status(), faxgate::kStatusSent) << item.notice_text();
  std::vector<FaxPage> pages = site_.RemotePages("95550030", 1);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(HoldsPicture(pages[0], picture));
}

TEST_P(SiteRunTest, ReceivedFaxIsRoutedQueuedAndPrinted) {
  site_.config().admin.incoming_fax_to = "Both";
  site_.config().admin.printer_driver = "HPLJ";
  site_.WriteSetup();
  const Picture scan = TestPicture(700, 350);
  site_.WritePcx("KVS/IN/SCAN.PCX", scan, 196);
  site_.site().WriteFile("KVS/IN/NOTE.TXT", kLetter);
  RunResult rx = site_.Run(
      "cfax-board", {"receive", "--csid", "+41 1 555 77 77", site_.site().Host("KVS/IN/SCAN.PCX"),
                     site_.site().Host("KVS/IN/NOTE.TXT")});
  ASSERT_EQ(rx.status, 0) << rx.err;
  site_.WriteOutList({});
  Mailhub();

  // INLIST and INCOMING: one item for the administrator naming the DCX.
  std::vector<ListItem> in = site_.InList();
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].notice_text(), "Fax mail  2 pages received from +4115557777\n");
  EXPECT_EQ(in[0].file_list(), "INCOMING\\1.dcx");
  EXPECT_EQ(in[0].recipient(), "GATEADMIN");
  std::vector<FaxPage> dcx;
  faxgate::Result read = faxgate::boards::ReadDocument(
      site_.site().Host("KVS/INCOMING/1.DCX"), faxgate::boards::DocumentKind::kDcx, {}, &dcx);
  ASSERT_TRUE(read.ok()) << read.what();
  ASSERT_EQ(dcx.size(), 2u);
  EXPECT_TRUE(HoldsPicture(dcx[0], scan));
  EXPECT_FALSE(site_.site().Exists("CFAX/INCOMING.CFX"));
  EXPECT_FALSE(site_.site().Exists("CFAX/INLOG.CFX"));
  ASSERT_EQ(site_.Files("KVS/OUTTRAY"), (std::vector<std::string>{"1.001", "1.002"}));

  // SHEETOUT prints the queue through the board's print program.
  RunResult printed = site_.Run("sheetout", {});
  ASSERT_EQ(printed.status, 0) << printed.out << printed.err;
  EXPECT_TRUE(site_.Files("KVS/OUTTRAY").empty()) << printed.out;
  ASSERT_EQ(site_.Files("PRINTED"), std::vector<std::string>{"1.PDF"});
  RunResult ppm = faxgate::testing::RunShellCommand(
      site_.site(), "pdftoppm -rx 204 -ry 196 -mono " +
                        faxgate::testing::ShellQuote(site_.site().Host("PRINTED/1.PDF")) + " " +
                        faxgate::testing::ShellQuote(site_.site().Host("PP")));
  ASSERT_EQ(ppm.status, 0) << ppm.err;
  std::vector<FaxPage> paper;
  for (const std::string& f : site_.Files("")) {
    if (f.rfind("PP-", 0) != 0) continue;
    read = faxgate::boards::ReadDocument(site_.site().Host(f),
                                         faxgate::boards::DocumentKind::kNetpbm, {}, &paper);
    ASSERT_TRUE(read.ok()) << read.what();
  }
  ASSERT_EQ(paper.size(), 2u);
  EXPECT_TRUE(StartsWithPicture(paper[0], scan));
  EXPECT_GT(Ink(paper[1]), 1000);
}

INSTANTIATE_TEST_SUITE_P(Lines, SiteRunTest, ::testing::Values("rules", "simulated"));

}  // namespace
