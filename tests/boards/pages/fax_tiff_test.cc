// Our G3 and G4 codes, written into fax TIFF files, as libtiff decodes
// them; the files' tags; and libtiff-written files read back.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "boards/pages/ccitt_codec.h"
#include "boards/pages/page_files.h"
#include "tests/boards/pages/pages_test_util.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

using testing::FirstDifference;
using testing::LibtiffPages;
using testing::PatternPage;
using testing::SetPixel;

struct PageCase {
  const char* name;
  FaxPage page;
};

// Rows that strain a run-length coder. They are built anew on each call but come out the same, so
// a test can call this again just to look up a name.
std::vector<PageCase> CoderCases() {
  std::vector<PageCase> cases;
  cases.push_back({"white", FaxPage::White(kFaxWidth, 5, Resolution::kFine)});
  FaxPage black = FaxPage::White(kFaxWidth, 3, Resolution::kStandard);
  // A fax row is 1728 / 8 = 216 whole bytes, so no padding bits are set. Since coded rows begin
  // with a white run, each of these must start with one of length 0.
  for (auto& b : black.bits) b = 0xFF;
  cases.push_back({"black", black});
  FaxPage edges = FaxPage::White(kFaxWidth, 4, Resolution::kFine);
  // Single pixels at the ends of rows put colour changes at the first and last positions. G4 codes
  // each row against the one above, so moving from the left end to the right and then to both also
  // tests changes far from their reference.
  SetPixel(&edges, 0, 0);
  SetPixel(&edges, kFaxWidth - 1, 1);
  SetPixel(&edges, 0, 2);
  SetPixel(&edges, kFaxWidth - 1, 2);
  SetPixel(&edges, 1, 3);
  cases.push_back({"edges", edges});
  cases.push_back({"pattern", PatternPage(kFaxWidth, 300, 7)});
  cases.push_back({"pattern2", PatternPage(kFaxWidth, 301, 99, Resolution::kStandard)});
  return cases;
}

TEST(FaxTiffTest, EveryPageDecodesToItsPixelsWithLibtiff) {
  faxgate::testing::TempSite site(false);
  std::vector<FaxPage> pages;
  for (auto& c : CoderCases()) pages.push_back(c.page);
  // G4 must come first, because the G3 pass alters pages in place. It clears the leftmost pixel of
  // rows 2, 9, 16 and so on in pages of more than 100 rows, and the result is compared with the
  // altered pages.
  for (FaxCoding coding : {FaxCoding::kG4, FaxCoding::kG3}) {
    if (coding == FaxCoding::kG3) {
      // libtiff's one-dimensional decoder holds one run fewer than a row
      // of 1728 one-pixel runs that starts black needs (its own coder's
      // files of such rows fail alike): such rows start white here.
      for (auto& p : pages)
        for (int y = 2; y < p.height; y += 7)
          if (p.height > 100) p.row(y)[0] &= 0x7F;
    }
    const std::string path = site.Host(coding == FaxCoding::kG4 ? "g4.tif" : "g3.tif");
    ASSERT_TRUE(WriteFaxTiff(path, pages, coding).ok());
    const std::vector<FaxPage> back = LibtiffPages(path);
    ASSERT_EQ(back.size(), pages.size());
    for (size_t k = 0; k < pages.size(); ++k) {
      EXPECT_EQ(FirstDifference(back[k], pages[k]), "")
          << CoderCases()[k].name << (coding == FaxCoding::kG4 ? " G4" : " G3");
      EXPECT_EQ(back[k].resolution, pages[k].resolution) << CoderCases()[k].name;
    }
  }
}

TEST(FaxTiffTest, WritesClassFTags) {
  faxgate::testing::TempSite site(false);
  const std::string path = site.Host("f.tif");
  std::vector<FaxPage> pages = {FaxPage::White(kFaxWidth, 10, Resolution::kStandard),
                                FaxPage::White(kFaxWidth, 20, Resolution::kFine)};
  ASSERT_TRUE(WriteFaxTiff(path, pages, FaxCoding::kG4).ok());
  TIFF* t = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(t, nullptr);
  for (int k = 0; k < 2; ++k) {
    // photometric and number start at 9 because 0 is a right answer for both; a tag that was
    // missing would otherwise go unnoticed.
    uint16_t compression = 0, photometric = 9, number = 9, count = 0, unit = 0;
    float xres = 0, yres = 0;
    uint32_t subfile = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(t, TIFFTAG_PAGENUMBER, &number, &count);
    TIFFGetField(t, TIFFTAG_SUBFILETYPE, &subfile);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(xres, 204.0f);
    // The width is always coded at 204 dots an inch; fine and standard pages differ in the
    // vertical resolution alone.
    EXPECT_EQ(yres, k == 0 ? 98.0f : 196.0f);
    EXPECT_EQ(unit, RESUNIT_INCH);
    // Pages are numbered from 0 and each carries the total, so the tag reads 0 of 2, then 1 of 2.
    EXPECT_EQ(number, k);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(subfile, static_cast<uint32_t>(FILETYPE_PAGE));
    if (k == 0) {
      ASSERT_TRUE(TIFFReadDirectory(t));
    }
  }
  // No third directory may follow: the file holds exactly the two pages given.
  EXPECT_FALSE(TIFFReadDirectory(t));
  TIFFClose(t);
}

TEST(FaxTiffTest, RefusesPagesThatAreNotFaxPagesAndLeavesNoFile) {
  faxgate::testing::TempSite site(false);
  const std::string path = site.Host("bad.tif");
  std::vector<FaxPage> narrow = {FaxPage::White(1000, 10, Resolution::kFine)};
  EXPECT_FALSE(WriteFaxTiff(path, narrow, FaxCoding::kG4).ok());
  EXPECT_FALSE(WriteFaxTiff(path, {}, FaxCoding::kG4).ok());
  // Both refusals, for a width other than 1728 and for an empty list, must come without leaving a
  // file behind.
  EXPECT_FALSE(site.Exists("bad.tif"));
}

TEST(FaxTiffTest, ReadsBackWhatItWroteAndWhatLibtiffWrote) {
  faxgate::testing::TempSite site(false);
  const FaxPage page = PatternPage(kFaxWidth, 120, 3, Resolution::kStandard);
  const std::string ours = site.Host("ours.tif");
  ASSERT_TRUE(WriteFaxTiff(ours, {&page, 1}, FaxCoding::kG4).ok());
  // libtiff's own G3 2D coder, through tiffcp.
  const std::string theirs = site.Host("theirs.tif");
  // The copy turns our G4 file into two-dimensional Group 3, so the reader is tried on a second
  // coding, with the pixels still known.
  ASSERT_EQ(std::system(("tiffcp -c g3:2d " + ours + " " + theirs).c_str()), 0);
  for (const std::string& path : {ours, theirs}) {
    std::vector<FaxPage> back;
    ASSERT_TRUE(ReadFaxTiff(path, &back).ok()) << path;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(FirstDifference(back[0], page), "") << path;
    EXPECT_EQ(back[0].resolution, Resolution::kStandard);
  }
}

// Our codes of a page of any width, in a TIFF written around them.
std::string RawTiff(const std::string& path, const FaxPage& page, FaxCoding coding) {
  // WriteFaxTiff refuses other widths, so the coders are called directly here. The result is an
  // empty string on success and a message if the file cannot be created.
  std::vector<unsigned char> codes;
  if (coding == FaxCoding::kG4)
    EncodeG4(page, &codes);
  else
    EncodeG3(page, &codes);
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return "cannot create " + path;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, coding == FaxCoding::kG4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
  // Tells the decoder that zero bits may stand before an end-of-line code to bring it to a byte
  // boundary. The tag belongs to Group 3 alone.
  if (coding == FaxCoding::kG3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // One strip takes the whole page, because the codes are one unbroken stream and are written as
  // strip 0.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.height));
  // The raw call stores the bytes as they are, without libtiff's own encoder, so what is decoded
  // later is our code.
  TIFFWriteRawStrip(t, 0, codes.data(), static_cast<tmsize_t>(codes.size()));
  TIFFClose(t);
  return "";
}

TEST(FaxTiffTest, PagesOfAnyWidthCodeToTheirPixels) {
  faxgate::testing::TempSite site(false);
  // Widths on both sides of a byte boundary, from a single pixel to wider than a fax line. 2000 is
  // the one that fills its last byte.
  for (int width : {1, 7, 9, 1001, 1727, 2000}) {
    // The unused bits of each last byte are then blackened. For width 9 the mask is 0xFF >> 1 =
    // 0x7F, which sets the seven bits after pixel 8; a coder that looked past the width would give
    // a wrong last run.
    FaxPage page = PatternPage(width, 40, static_cast<uint32_t>(width));
    // Pixels past the row's end must not matter.
    if (width % 8 != 0)
      for (int y = 0; y < page.height; ++y) page.row(y)[page.row_bytes() - 1] |= static_cast<unsigned char>(0xFF >> (width % 8));
    for (FaxCoding coding : {FaxCoding::kG4, FaxCoding::kG3}) {
      const std::string path = site.Host("w.tif");
      ASSERT_EQ(RawTiff(path, page, coding), "");
      const std::vector<FaxPage> back = LibtiffPages(path);
      ASSERT_EQ(back.size(), 1u);
      // The comparison stops at the width, since the blackened bits beyond it are not part of the
      // page.
      for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(back[0].pixel(x, y), page.pixel(x, y)) << width << " at " << x << "," << y;
    }
  }
}

TEST(FaxTiffTest, G4OfAWhitePageIsOnlyVerticalModesAndTheEnd) {
  std::vector<unsigned char> codes;
  // The row above the first counts as white, so every white row matches its reference and costs
  // one bit. Eight rows fill a byte exactly, which leaves the end code on a byte boundary; a ninth
  // row would shift it by a bit.
  EncodeG4(FaxPage::White(kFaxWidth, 8, Resolution::kFine), &codes);
  // Eight V0 codes (one bit each), then EOFB: 0x00 0x10 0x01.
  EXPECT_EQ(codes, (std::vector<unsigned char>{0xFF, 0x00, 0x10, 0x01}));
}

}  // namespace
}  // namespace faxgate::boards
