// SHEETOUT.EXE, the board's print program, as the print-queue tool starts
// it: in \CFAX with the wildcard path of one fax's pages; and CFAXVIEW.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/boards/cfax/board_site.h"

namespace {

using faxgate::testing::BoardSite;
using faxgate::testing::Lines;
using faxgate::testing::PageBytes;
using faxgate::testing::RunResult;
using faxgate::testing::RunShellCommand;
using faxgate::testing::ShellQuote;

class BoardPrintTest : public ::testing::Test {
 protected:
  BoardPrintTest() {
    site_.site().WriteFile("KVS/OUTTRAY/12.001", PageBytes(Lines(300, 'b'), 2));
    site_.site().WriteFile("KVS/OUTTRAY/12.002", PageBytes(Lines(100, 'b')));
    site_.site().WriteFile("KVS/OUTTRAY/13.001", PageBytes(Lines(5, 'b')));
  }
  RunResult Print(const std::string& pattern = "\\KVS\\OUTTRAY\\12.???") {
    return site_.RunBoard("CFAX", "SHEETOUT.EXE", {pattern});
  }
  // Pages of a PDF by poppler's pdfinfo; -1 when it is none.
  int PdfPages(const std::string& relative) {
    RunResult r =
        RunShellCommand(site_.site(), "pdfinfo " + ShellQuote(site_.site().Host(relative)));
    const size_t at = r.out.find("Pages:");
    if (r.status != 0 || at == std::string::npos) return -1;
    return std::stoi(r.out.substr(at + 6));
  }
  // A print command that keeps what it is given as PRINTER/JOB<n>.PDF.
  void Printer(int status) {
    site_.Script("PRINT.SH",
                 "mkdir -p \"$R/PRINTER\"; n=$(ls \"$R/PRINTER\" | wc -l)\n"
                 "cp \"$2\" \"$R/PRINTER/JOB$n.PDF\"\n"
                 "[ \"$1\" = office ] || exit 99\nexit " +
                     std::to_string(status) + "\n");
    site_.Board("[line]\nline = rules\n[print]\ncommand = " + site_.site().Host("PRINT.SH") +
                " office\n");
  }
  BoardSite site_;
};

TEST_F(BoardPrintTest, WithoutAPrintCommandThePdfGoesIntoPrinted) {
  ASSERT_EQ(Print().status, 0);
  ASSERT_EQ(site_.Files("PRINTED"), std::vector<std::string>{"12.PDF"});
  EXPECT_EQ(PdfPages("PRINTED/12.PDF"), 2);
  // The pages stay: the print-queue tool removes them.
  EXPECT_EQ(site_.Files("KVS/OUTTRAY").size(), 3u);
  // A second print of the same fax keeps the first.
  ASSERT_EQ(Print().status, 0);
  EXPECT_EQ(site_.Files("PRINTED"), (std::vector<std::string>{"12.PDF", "12~1.PDF"}));
}

TEST_F(BoardPrintTest, PdfPagesAreTheFaxPagesInOrder) {
  ASSERT_EQ(Print().status, 0);
  // The first page is fine (300 rows of 196 an inch), the second standard
  // (100 rows of 98 an inch): rendered at 98 dpi each page's ink keeps its
  // height, about 150 and 100 rows.
  RunResult r = RunShellCommand(site_.site(), "pdftoppm -r 98 -mono " +
                                                  ShellQuote(site_.site().Host("PRINTED/12.PDF")) +
                                                  " " + ShellQuote(site_.site().Host("P")));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<faxgate::boards::FaxPage> pages;
  for (const std::string& f : site_.Files("")) {
    if (f.rfind("P-", 0) != 0) continue;
    faxgate::Result read = faxgate::boards::ReadDocument(
        site_.site().Host(f), faxgate::boards::DocumentKind::kNetpbm, {}, &pages);
    ASSERT_TRUE(read.ok()) << read.what();
  }
  ASSERT_EQ(pages.size(), 2u);
  auto inked_rows = [](const faxgate::boards::FaxPage& p) {
    int rows = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.pixel(x, y)) {
          ++rows;
          break;
        }
    return rows;
  };
  EXPECT_NEAR(inked_rows(pages[0]), 150, 3);
  EXPECT_NEAR(inked_rows(pages[1]), 100, 3);
}

TEST_F(BoardPrintTest, ThePrintCommandGetsThePdf) {
  Printer(0);
  ASSERT_EQ(Print().status, 0);
  EXPECT_EQ(PdfPages("PRINTER/JOB0.PDF"), 2);
  EXPECT_FALSE(site_.site().Exists("PRINTED"));
  EXPECT_FALSE(site_.site().Exists("CFAX/PRINT~.PDF"));
}

TEST_F(BoardPrintTest, FailuresAreNonZero) {
  Printer(3);
  RunResult failed = Print();
  EXPECT_NE(failed.status, 0);
  EXPECT_NE(failed.err.find("PRINT.SH"), std::string::npos) << failed.err;
  EXPECT_NE(Print("\\KVS\\OUTTRAY\\77.???").status, 0);
  site_.site().WriteFile("KVS/OUTTRAY/14.001", "no page");
  EXPECT_NE(Print("\\KVS\\OUTTRAY\\14.???").status, 0);
  site_.Board("[line]\nline = rules\n[print]\ncommand = " + site_.site().Host("NO/SUCH/lp") + "\n");
  EXPECT_NE(Print().status, 0);
  EXPECT_NE(site_.RunBoard("CFAX", "SHEETOUT.EXE", {}).status, 0);
}

TEST(CfaxViewTest, RendersEveryPageAsPng) {
  BoardSite site;
  site.site().WriteFile("CFAX/RX.001", PageBytes(Lines(30, 'b')));
  site.site().WriteFile("CFAX/RX.002", PageBytes(Lines(30, 'b'), 2));
  RunResult r = site.RunBoard("CFAX", "CFAXVIEW.EXE", {"\\CFAX\\RX.001"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A standard page's rows are doubled for the screen.
  const struct {
    const char* png;
    const char* size;
  } cases[] = {{"CFAX/RX-001.png", "1728 60"}, {"CFAX/RX-002.png", "1728 30"}};
  for (const auto& c : cases) {
    RunResult info = RunShellCommand(
        site.site(), "identify -format '%w %h' " + ShellQuote(site.site().Host(c.png)));
    EXPECT_EQ(info.out, c.size) << c.png << info.err;
  }
  EXPECT_TRUE(site.site().Exists("CFAX/RX-sheet.png"));
  // Into a folder of its own, the set named without extension.
  ASSERT_EQ(site.RunBoard("CFAX", "CFAXVIEW.EXE", {"\\CFAX\\RX", "\\VIEW"}).status, 0);
  EXPECT_EQ(site.Files("VIEW"),
            (std::vector<std::string>{"RX-001.png", "RX-002.png", "RX-sheet.png"}));
  EXPECT_NE(site.RunBoard("CFAX", "CFAXVIEW.EXE", {"\\CFAX\\NONE"}).status, 0);
}

}  // namespace
