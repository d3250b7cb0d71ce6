// Pages to PCX, CFAX page files, PDF and PNG, read back by our readers and
// by independent tools; the resolution and width changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "flipset/pcx_format.h"
#include "tests/boards/pages/pages_test_util.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

using faxgate::testing::ShellQuote;
using faxgate::testing::TempSite;
using testing::FirstDifference;
using testing::PatternPage;
using testing::SetPixel;

// The tests here mostly build pages with PatternPage, write them into a TempSite, read them back
// and compare with FirstDifference, whose empty string means same size and same pixels. Where an
// outside tool has a say, netpbm or poppler runs through the shell, so those programs must be
// installed. Output serves the poppler checks: it returns what a command prints, or an empty
// string when the shell cannot be started, and it drops the exit status. A caller that needs the
// status has to let the command print it.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(PageFilesTest, PcxPagesReadBackWithTheirPixelsAndResolution) {
  TempSite site(false);
  for (Resolution res : {Resolution::kStandard, Resolution::kFine}) {
    // PatternPage picks the kind of row by y % 7, so 77 rows run through all seven kinds eleven
    // times.
    const FaxPage page = PatternPage(kFaxWidth, 77, 21, res);
    ASSERT_TRUE(WritePcx(site.Host("P001.PCX"), page).ok());
    const std::string file = site.ReadFile("P001.PCX");
    // Must stop the test here if the file is short, because the head is decoded straight from the
    // string's bytes.
    ASSERT_GE(file.size(), flipset::kPcxHeadSize);
    const flipset::pcxfhead head = flipset::DecodePcxHead(reinterpret_cast<const unsigned char*>(file.data()));
    EXPECT_EQ(head.pixbits, 1);
    EXPECT_EQ(flipset::PcxWidth(head), kFaxWidth);
    EXPECT_EQ(flipset::PcxHeight(head), 77);
    EXPECT_EQ(head.vertres, LinesPerInch(res));
    std::vector<FaxPage> back;
    ASSERT_TRUE(ReadDocument(site.Host("P001.PCX"), DocumentKind::kPcx, {}, &back).ok());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(FirstDifference(back[0], page), "");
    // FirstDifference looks at size and pixels only, so the resolution needs its own check.
    EXPECT_EQ(back[0].resolution, res);
  }
  // netpbm agrees on the pixels.
  const FaxPage page = PatternPage(kFaxWidth, 30, 5);
  ASSERT_TRUE(WritePcx(site.Host("N.PCX"), page).ok());
  // The status is that of the last command in the pipe, pgmtopbm; a loss in an earlier step shows
  // when the bitmap is read and compared below.
  ASSERT_EQ(std::system(("pcxtoppm " + ShellQuote(site.Host("N.PCX")) + " 2>/dev/null | ppmtopgm | pgmtopbm > " +
                         ShellQuote(site.Host("N.PBM")))
                            .c_str()),
            0);
  std::vector<FaxPage> pbm;
  ASSERT_TRUE(ReadDocument(site.Host("N.PBM"), DocumentKind::kNetpbm, {}, &pbm).ok());
  EXPECT_EQ(FirstDifference(pbm[0], page), "");
}

TEST(PageFilesTest, CfaxSetsReadBackPageByPage) {
  TempSite site(false);
  std::vector<FaxPage> pages = {PatternPage(kFaxWidth, 50, 1, Resolution::kStandard),
                                PatternPage(kFaxWidth, 60, 2, Resolution::kFine),
                                FaxPage::White(kFaxWidth, 3, Resolution::kFine)};
  ASSERT_TRUE(WriteCfaxSet(site.Host("TMP~FILE"), pages).ok());
  EXPECT_TRUE(site.Exists("TMP~FILE.003"));
  // One file per page, numbered from 001: three pages end at .003, and a fourth file would mean a
  // page too many.
  EXPECT_FALSE(site.Exists("TMP~FILE.004"));
  // Byte 78 of the page head holds the resolution: 0 for the standard page, 2 for the fine one.
  EXPECT_EQ(static_cast<unsigned char>(site.ReadFile("TMP~FILE.001")[78]), 0);
  EXPECT_EQ(static_cast<unsigned char>(site.ReadFile("TMP~FILE.002")[78]), 2);
  std::vector<FaxPage> back;
  ASSERT_TRUE(ReadCfaxSet(site.Host("TMP~FILE"), &back).ok());
  ASSERT_EQ(back.size(), pages.size());
  for (size_t k = 0; k < pages.size(); ++k) {
    EXPECT_EQ(FirstDifference(back[k], pages[k]), "") << k;
    EXPECT_EQ(back[k].resolution, pages[k].resolution) << k;
  }
  // A narrower page is padded white to the page file's 1728 pixels.
  FaxPage narrow = PatternPage(500, 10, 3);
  ASSERT_TRUE(WriteCfaxPage(site.Host("N.001"), narrow).ok());
  std::vector<FaxPage> one;
  ASSERT_TRUE(ReadDocument(site.Host("N.001"), DocumentKind::kCfaxPage, {}, &one).ok());
  // PlacedDifference wants the full fax width, the image's own height, its pixels at the left, and
  // white in columns 500 to 1727.
  EXPECT_EQ(testing::PlacedDifference(one[0], narrow), "");
  std::vector<FaxPage> none;
  EXPECT_EQ(ReadCfaxSet(site.Host("NOSUCH"), &none).code(), kPagesNoFile);
}

TEST(PageFilesTest, PdfHoldsEveryPageAtItsSizeWithItsPixels) {
  TempSite site(false);
  std::vector<FaxPage> pages = {PatternPage(kFaxWidth, kFineSheetRows, 8, Resolution::kFine),
                                PatternPage(kFaxWidth, kStandardSheetRows, 9, Resolution::kStandard)};
  const std::string pdf = site.Host("fax.pdf");
  ASSERT_TRUE(WritePdf(pdf, pages).ok());
  // With -f and -l pdfinfo prints a size line for each page instead of a single one; 2>&1 puts its
  // complaints into the failure message.
  const std::string info = Output("pdfinfo -f 1 -l 2 " + ShellQuote(pdf) + " 2>&1");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // 1728 pixels at 204 an inch, 2286 rows at 196: an A4 sheet both times.
  EXPECT_NE(info.find("Page    1 size:  609.88 x 839.76 pts"), std::string::npos) << info;
  // At 72 points an inch, 1728 * 72 / 204 = 609.88 and 2286 * 72 / 196 = 839.76. The standard page
  // has fewer rows and must reach the same height through its coarser line pitch.
  EXPECT_NE(info.find("Page    2 size:  609.88 x 839.76 pts"), std::string::npos) << info;
  // The text itself is thrown away; what counts is that pdftotext can parse the file, so the shell
  // echoes its status for Output to catch.
  EXPECT_EQ(Output("pdftotext " + ShellQuote(pdf) + " - >/dev/null 2>&1; echo $?"), "0\n");
  // poppler decodes the images to the pages' pixels.
  ASSERT_EQ(std::system(("pdfimages -png " + ShellQuote(pdf) + " " + ShellQuote(site.Host("img"))).c_str()), 0);
  // pdfimages numbers its files from 000, so img-000.png is the first page.
  for (int k = 0; k < 2; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "img-%03d.png", k);
    std::vector<FaxPage> back;
    ASSERT_TRUE(ReadDocument(site.Host(name), DocumentKind::kPng, {}, &back).ok()) << name;
    back[0].resolution = pages[static_cast<size_t>(k)].resolution;
    EXPECT_EQ(FirstDifference(back[0], pages[static_cast<size_t>(k)]), "") << name;
  }
}

TEST(PageFilesTest, PngOfAStandardPageHasItsRowsDoubled) {
  TempSite site(false);
  const FaxPage page = PatternPage(kFaxWidth, 40, 6, Resolution::kStandard);
  ASSERT_TRUE(WritePng(site.Host("p.png"), page).ok());
  std::vector<FaxPage> back;
  ASSERT_TRUE(ReadDocument(site.Host("p.png"), DocumentKind::kPng, {}, &back).ok());
  EXPECT_EQ(back[0].resolution, Resolution::kFine);  // from its pHYs
  // 40 standard rows come back as 80 fine ones; a file without the doubling would already fail on
  // its size.
  EXPECT_EQ(FirstDifference(back[0], ToResolution(page, Resolution::kFine)), "");
}

TEST(PageFilesTest, ResolutionChangesDoubleOrMergeRows) {
  FaxPage standard = FaxPage::White(16, 2, Resolution::kStandard);
  SetPixel(&standard, 3, 0);
  SetPixel(&standard, 5, 1);
  // Row 0 becomes rows 0 and 1, row 1 becomes rows 2 and 3. The negated checks below catch a pixel
  // that spills into the other pair.
  const FaxPage fine = ToResolution(standard, Resolution::kFine);
  ASSERT_EQ(fine.height, 4);
  EXPECT_TRUE(fine.pixel(3, 0) && fine.pixel(3, 1) && !fine.pixel(3, 2));
  EXPECT_TRUE(fine.pixel(5, 2) && fine.pixel(5, 3) && !fine.pixel(5, 1));
  // Fine to standard keeps a pixel black when either row of its pair is.
  FaxPage odd = FaxPage::White(16, 3, Resolution::kFine);
  SetPixel(&odd, 1, 1);
  SetPixel(&odd, 2, 2);
  const FaxPage merged = ToResolution(odd, Resolution::kStandard);
  // Rows 0 and 1 merge into row 0, and row 2, which has no partner, becomes row 1 by itself: an
  // odd height rounds up.
  ASSERT_EQ(merged.height, 2);
  EXPECT_TRUE(merged.pixel(1, 0));
  EXPECT_TRUE(merged.pixel(2, 1));
  EXPECT_FALSE(merged.pixel(2, 0));
  // Widths: cut or padded to 1728.
  const FaxPage wide = FitToFaxWidth(PatternPage(2000, 5, 1));
  EXPECT_EQ(wide.width, kFaxWidth);
  // 1728 pixels at 8 to a byte make 216 bytes, even for a page that began one byte wide.
  EXPECT_EQ(FitToFaxWidth(FaxPage::White(8, 1, Resolution::kFine)).row_bytes(), 216);
}

TEST(PageFilesTest, AFailedWriteLeavesTheOldFile) {
  TempSite site(false);
  site.WriteFile("keep.pcx", "old");
  // A page without rows is refused, and the refusal must not have truncated or replaced what stood
  // under that name.
  EXPECT_EQ(WritePcx(site.Host("keep.pcx"), FaxPage::White(kFaxWidth, 0, Resolution::kFine)).code(),
            kPagesWriteFailed);
  EXPECT_EQ(site.ReadFile("keep.pcx"), "old");
  EXPECT_EQ(WritePdf(site.Host("no/such/dir/x.pdf"), {}).code(), kPagesWriteFailed);
  const FaxPage page = FaxPage::White(kFaxWidth, 5, Resolution::kFine);
  Result r = WritePng(site.Host("no/such/dir/x.png"), page);
  EXPECT_EQ(r.code(), kPagesWriteFailed);
  // The message has to name the file, since the code alone does not tell which write failed.
  EXPECT_NE(r.what().find("x.png"), std::string::npos);
}

}  // namespace
}  // namespace faxgate::boards
