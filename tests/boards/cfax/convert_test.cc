// CONVERT as the pass starts it: in \CFAX, on \CFAX\TMP~FILE.$$$, with a
// type switch and a resolution switch; statuses and the page set it leaves.
#include <gtest/gtest.h>

#include "boards/pages/documents.h"
#include "tests/boards/cfax/board_site.h"

namespace {

using faxgate::boards::FaxPage;
using faxgate::boards::Resolution;
using faxgate::testing::BoardSite;
using faxgate::testing::DoubledRows;
using faxgate::testing::HoldsPicture;
using faxgate::testing::Ink;
using faxgate::testing::MergedRows;
using faxgate::testing::Picture;
using faxgate::testing::RunResult;
using faxgate::testing::TestPicture;

// Converts documents of several kinds with CONVERT.EXE and checks the exit status and the fax
// pages left behind. Document puts the bytes under the fixed work name, Convert runs the program
// on that name, and Pages reads the numbered page files back as pictures, so the three go in this
// order. WorkFiles looks at file names alone, for runs that must leave no page or fewer pages than
// before. Conversions within one test share the work name, and each has to replace the set of the
// last.
class ConvertTest : public ::testing::Test {
 protected:
  // An empty resolution is still passed, as an empty third argument, and the tests expect it to
  // mean standard. A run with fewer arguments has to call RunBoard itself.
  RunResult Convert(const std::string& type, const std::string& resolution) {
    return site_.RunBoard("CFAX", "CONVERT.EXE", {"\\CFAX\\TMP~FILE.$$$", type, resolution});
  }
  void Document(const std::string& bytes) { site_.site().WriteFile("CFAX/TMP~FILE.$$$", bytes); }
  std::vector<FaxPage> Pages() {
    std::vector<FaxPage> pages;
    faxgate::Result r = faxgate::boards::ReadCfaxSet(site_.site().Host("CFAX/TMP~FILE"), &pages);
    // A fatal ASSERT is not possible in a function that returns a value, so a failed read is noted
    // and the caller still gets a vector, perhaps an empty one; check its size or use at().
    EXPECT_TRUE(r.ok()) << r.what();
    return pages;
  }
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> names;
    // The "0" after the dot keeps the document TMP~FILE.$$$ out of the list and matches pages .001
    // to .099.
    for (const std::string& f : site_.Files("CFAX"))
      if (f.rfind("TMP~FILE.0", 0) == 0) names.push_back(f);
    return names;
  }
  BoardSite site_;
};

TEST_F(ConvertTest, TextBecomesSheetsAtTheRequestedResolution) {
  const struct {
    std::string type;
    std::string resolution;
    std::string text;
    // A form feed starts a new page, so the two in "one\fTWO\fthree" give three.
    size_t pages;
    Resolution expected;
    // A fine sheet has twice the rows of a standard one: 2 * 1143 = 2286.
    int rows;
  } cases[] = {
      {"/t", "/s", "Dear Hans,\r\nthe parts are ready.\r\n", 1, Resolution::kStandard, 1143},
      {"/t", "/f", "Dear Hans,\r\nthe parts are ready.\r\n", 1, Resolution::kFine, 2286},
      {"/t", "", "one\fTWO\fthree\r\n", 3, Resolution::kStandard, 1143},
      // The generic switch tells text by its content.
      {"/g", "/f", "Fax cover\r\n\xCD\xCD\xCD\xCD\r\n", 1, Resolution::kFine, 2286},
  };
  for (const auto& c : cases) {
    Document(c.text);
    RunResult r = Convert(c.type, c.resolution);
    ASSERT_EQ(r.status, 0) << c.type << " " << r.err;
    std::vector<FaxPage> pages = Pages();
    ASSERT_EQ(pages.size(), c.pages) << c.text;
    for (const FaxPage& page : pages) {
      EXPECT_EQ(page.resolution, c.expected);
      EXPECT_EQ(page.height, c.rows);
      EXPECT_GT(Ink(page), 100) << "a page without text";
    }
  }
}

TEST_F(ConvertTest, TextInkStandsWhereTheLinesAre) {
  // Three short lines at 6 lines an inch: ink in the top inch and a half,
  // none below; a graphics reference relative to the gateway root puts
  // the picture under them.
  const Picture picture = TestPicture(240, 90);
  Document("ONE\r\nTWO\r\nTHREE\r\n");
  ASSERT_EQ(Convert("/t", "/s").status, 0);
  FaxPage page = Pages().at(0);
  // At 98 rows an inch three lines take 3 / 6 * 98 = 49 rows, so the band of 150 leaves about 100
  // for a top margin.
  EXPECT_GT(faxgate::testing::InkIn(page, 0, 150), 500);
  EXPECT_EQ(faxgate::testing::InkIn(page, 150, page.height), 0);

  // The program runs in \CFAX, yet DOCS\LOGO.PCX must be found under KVS. At 98 dpi the picture
  // fits a /s page as it is, so its pixels can be compared directly.
  site_.WritePcx("KVS/DOCS/LOGO.PCX", picture, 98);
  Document("ONE\r\n@/DOCS\\LOGO.PCX@/\r\nTHREE\r\n");
  RunResult r = Convert("/t", "/s");
  ASSERT_EQ(r.status, 0) << r.err;
  page = Pages().at(0);
  bool found = false;
  // The row where the picture lands is not fixed by the test, so it is tried at each row where all
  // 90 of its rows still fit on the page.
  for (int y = 0; y + picture.height <= page.height && !found; ++y)
    found = faxgate::testing::StartsWithPicture(page, picture, y);
  EXPECT_TRUE(found) << "the referenced picture is not on the page";

  // A reference to a missing picture must fail the conversion, not leave a gap on the page.
  Document("@/DOCS\\NONE.PCX@/\r\n");
  EXPECT_NE(Convert("/t", "/s").status, 0);
}

TEST_F(ConvertTest, TextPlacesOnlyTheGatewaysOwnArtwork) {
  // A mailed text naming a received fax, a queued page or a file of the
  // board's folder gets none of them on its pages.
  const Picture picture = TestPicture(240, 90);
  site_.WritePcx("KVS/INCOMING/7.PCX", picture, 98);
  site_.WritePcx("KVS/OUTTRAY/7.PCX", picture, 98);
  site_.WritePcx("CFAX/SECRET.PCX", picture, 98);
  // The pictures exist and are valid, so a failure comes from where they lie. The bare SECRET.PCX
  // would be found if names were looked up in the program's own folder, and the last reference
  // climbs out of KVS by "..".
  for (const char* ref : {"INCOMING\\7.PCX", "\\KVS\\OUTTRAY\\7.PCX", "SECRET.PCX", "\\CFAX\\SECRET.PCX",
                          "..\\CFAX\\SECRET.PCX"}) {
    Document(std::string("@/") + ref + "@/\r\n");
    EXPECT_NE(Convert("/t", "/s").status, 0) << ref;
  }
}

TEST_F(ConvertTest, ImagesTakeTheRequestedResolution) {
  // An odd height: the last row of a fine picture has no partner.
  const Picture picture = TestPicture(300, 121);
  const Picture doubled = DoubledRows(picture);
  const Picture merged = MergedRows(picture);
  // A picture keeps its rows when its dpi is that of the page, 98 for standard and 196 for fine.
  // Otherwise 98 dpi on a fine page has its rows doubled, and 196 dpi on a standard page has them
  // merged in pairs.
  const struct {
    int dpi;
    std::string resolution;
    Resolution expected;
    const Picture& pixels;
  } cases[] = {
      {98, "/s", Resolution::kStandard, picture},
      {98, "", Resolution::kStandard, picture},
      {196, "/s", Resolution::kStandard, merged},
      {196, "", Resolution::kStandard, merged},
      {98, "/f", Resolution::kFine, doubled},
      {196, "/f", Resolution::kFine, picture},
  };
  for (const auto& c : cases) {
    site_.WritePcx("CFAX/TMP~FILE.$$$", picture, c.dpi);
    ASSERT_EQ(Convert("/p", c.resolution).status, 0);
    std::vector<FaxPage> pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].resolution, c.expected) << c.dpi << c.resolution;
    EXPECT_EQ(pages[0].width, 1728);
    EXPECT_TRUE(HoldsPicture(pages[0], c.pixels)) << c.dpi << c.resolution;
  }
}

TEST_F(ConvertTest, GenericSwitchReadsTheKindTheContentShows) {
  const Picture picture = TestPicture(200, 80);
  // A PBM, and a TIFF made from it by netpbm, under the same work name.
  site_.site().WriteFile("pic.pbm", faxgate::testing::PbmBytes(picture));
  Document(faxgate::testing::PbmBytes(picture));
  ASSERT_EQ(Convert("/g", "/s").status, 0);
  ASSERT_EQ(Pages().size(), 1u);
  EXPECT_TRUE(HoldsPicture(Pages()[0], picture));

  // pnmtotiff writes the TIFF to standard output, so the captured text of the command is the
  // document itself.
  RunResult tiff = faxgate::testing::RunShellCommand(
      site_.site(), "pnmtotiff -g4 " + faxgate::testing::ShellQuote(site_.site().Host("pic.pbm")));
  ASSERT_EQ(tiff.status, 0) << tiff.err;
  Document(tiff.out);
  ASSERT_EQ(Convert("/g", "").status, 0);
  ASSERT_EQ(Pages().size(), 1u);
  EXPECT_TRUE(HoldsPicture(Pages()[0], picture));
}

TEST_F(ConvertTest, KindsWithoutAReaderAndUnknownContentGiveFour) {
  const struct {
    std::string type;
    // The binary case is built with a length of 16 because its first byte is NUL, which would end
    // a plain C string at once and leave an empty document.
    std::string bytes;
  } cases[] = {
      {"/h", "Halo CUT bytes"},
      {"/m", "DanM MSP bytes"},
      {"/x", "WSP bytes"},
      {"/g", std::string("\x00\x01\x02\x03\xFE\xFF\x00\x10 binary", 16)},
      // A PCX switch on something that is no PCX.
      {"/p", "plain words, no picture"},
  };
  for (const auto& c : cases) {
    Document(c.bytes);
    RunResult r = Convert(c.type, "/s");
    EXPECT_EQ(r.status, 4) << c.type;
    EXPECT_NE(r.err.find("TMP~FILE.$$$"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

TEST_F(ConvertTest, MissingFontGivesOneAndMissingDocumentTwo) {
  Document("text\r\n");
  // Started through the shell so that FAXGATE_FONT is set for this one run. The single quotes
  // matter: unquoted, the shell would replace $$ with its process number and drop the backslashes.
  RunResult r = faxgate::testing::RunShellCommand(
      site_.site(), "cd " + faxgate::testing::ShellQuote(site_.site().Host("CFAX")) +
                        " && FAXGATE_FONT=/nowhere/font.ttf ./CONVERT.EXE '\\CFAX\\TMP~FILE.$$$'"
                        " /t /s </dev/null");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(WorkFiles().empty());

  std::filesystem::remove(site_.site().Host("CFAX/TMP~FILE.$$$"));
  EXPECT_EQ(Convert("/t", "/s").status, 2);
  EXPECT_EQ(Convert("/t", "/s").err.find("TMP~FILE.$$$") != std::string::npos, true);
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(ConvertTest, ShorterSetEndsWhereItShould) {
  Document("1\f2\f3\r\n");
  ASSERT_EQ(Convert("/t", "/s").status, 0);
  ASSERT_EQ(WorkFiles().size(), 3u);
  Document("just one page\r\n");
  ASSERT_EQ(Convert("/t", "/s").status, 0);
  // Pages .002 and .003 of the longer set must be gone, or they would be read as part of the new
  // one-page fax.
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"TMP~FILE.001"});
}

TEST_F(ConvertTest, WrongArgumentsAreRefused) {
  Document("text\r\n");
  // Too few arguments give 8, while an unknown type switch gives 4, the same status as a kind
  // without a reader.
  EXPECT_EQ(site_.RunBoard("CFAX", "CONVERT.EXE", {"\\CFAX\\TMP~FILE.$$$"}).status, 8);
  EXPECT_EQ(Convert("/q", "/s").status, 4);
  EXPECT_TRUE(WorkFiles().empty());
}

}  // namespace
