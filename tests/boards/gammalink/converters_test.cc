// The converters: the kind chosen by switches, the page names written, the
// resolution switches, and the inbound chain that makes fine PCX pages of a
// received fax.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boards/gammalink/converters.h"
#include "boards/pages/documents.h"
#include "tests/boards/gammalink/board_site.h"

namespace faxgate::testing {
namespace {

using namespace boards;
using gamma::Converter;

// Runs the fax converters inside the test process, with the command lines a caller would give
// them, on files in a temporary site. A test writes its input, passes the words through Convert,
// checks the status and reads the output back to compare pixels, resolution and page count. The
// words are taken by value because the converter gets writable pointers into them, which have to
// last until it returns; no program name comes first. File names in these words are relative to
// KVS, while the site's own calls start at the drive root.
int Convert(Converter c, std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return gamma::RunConverter(c, argv);
}

// The caller states the kind, so a wrong format under the right name shows up as an error. A
// failed read does not stop the test, which is why callers check the page count before they index.
std::vector<FaxPage> ReadAs(const BoardSite& b, const std::string& rel, DocumentKind kind) {
  std::vector<FaxPage> pages;
  Result r = ReadDocument(b.site().Host(rel), kind, TextLayout(), &pages);
  EXPECT_TRUE(r.ok()) << r.what();
  return pages;
}


class ConvertersTest : public ::testing::Test {
 protected:
  BoardSite b_;
};

TEST_F(ConvertersTest, FaxcWritesOnePageFileEachAndDropsStalePages) {
  std::vector<FaxPage> in = {MarkedPage(1), MarkedPage(2, Resolution::kStandard), MarkedPage(3)};
  b_.WriteTiff("KVS/SCAN.DAT", in);  // the name says nothing of the kind
  // Whoever walks P001, P002 and so on until a name is missing would take this old page as the
  // fourth of the new fax, so the converter has to remove it.
  b_.Write("KVS/OUTGOING/F001P004.TIF", "left from an earlier fax");
  ASSERT_EQ(Convert(Converter::kFaxc, {"-t1", "-f0", "SCAN.DAT", "OUTGOING\\F001P001.TIF"}), 0);
  for (int i = 0; i < 3; ++i) {
    std::vector<FaxPage> page = b_.ReadTiff("KVS/OUTGOING/F001P00" + std::to_string(i + 1) + ".TIF");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_TRUE(SamePixels(page[0], in[static_cast<size_t>(i)])) << i;
    // Page 2 is standard between two fine pages: without a resolution switch each page keeps its
    // own.
    EXPECT_EQ(page[0].resolution, in[static_cast<size_t>(i)].resolution) << i;
  }
  EXPECT_FALSE(b_.Exists("KVS/OUTGOING/F001P004.TIF"));

  // An output not ending in P001 takes every page in one file.
  ASSERT_EQ(Convert(Converter::kFaxc, {"-t1", "SCAN.DAT", "ALL.TIF"}), 0);
  // The same three pages as above, now together because ALL.TIF does not end in P001.
  EXPECT_EQ(b_.ReadTiff("KVS/ALL.TIF").size(), 3u);
}

TEST_F(ConvertersTest, PcxInputByItsSwitchKeepsPixelsAndResolution) {
  FaxPage logo = MarkedPage(4, Resolution::kStandard, 120);
  // PCX data under a TIFF name: just the -b1 switch tells the converter what the file really is.
  ASSERT_TRUE(WritePcx(b_.site().Host("KVS/LOGO.TIF"), logo).ok());
  ASSERT_EQ(Convert(Converter::kFaxc, {"-b1", "-y2", "-f0", "-v2", "LOGO.TIF", "TOP.TIF"}), 0);
  std::vector<FaxPage> top = b_.ReadTiff("KVS/TOP.TIF");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_TRUE(SamePixels(top[0], logo));
  EXPECT_EQ(top[0].resolution, Resolution::kStandard);
  // The same file read by the TIFF switch is no TIFF.
  EXPECT_NE(Convert(Converter::kFaxc, {"-t1", "LOGO.TIF", "X.TIF"}), 0);
  // The input is read before the output is made, so a failed run leaves no file that could pass
  // for a page.
  EXPECT_FALSE(b_.Exists("KVS/X.TIF"));
}

TEST_F(ConvertersTest, InboundChainGivesFinePcxPagesWithTheReceivedPixels) {
  FaxPage standard = MarkedPage(5, Resolution::kStandard, 200);
  FaxPage fine = MarkedPage(6, Resolution::kFine, 400);
  // The two pages are TIFF files with another ending, and they differ in resolution so that the
  // chain has to bring them together.
  b_.WriteTiff("KVS/INCOMING/A002P001.DCX", {standard});
  b_.WriteTiff("KVS/INCOMING/A002P002.DCX", {fine});
  // First step of three: the input names page 1 alone, but page 2 beside it comes along. As
  // fax001.tif does not end in P001, both pages go into that one file.
  ASSERT_EQ(Convert(Converter::kFaxc, {"-e", "-v1", "INCOMING\\A002P001.DCX", "C:\\KVS\\incoming\\fax001.tif"}), 0);
  // Splits the joined file again, since this output does end in P001: A002P001.tif and
  // A002P002.tif.
  ASSERT_EQ(Convert(Converter::kFaxc, {"-e", "-v0", "-y1", "C:\\KVS\\incoming\\fax001.tif",
                                       "C:\\KVS\\INCOMING\\A002P001.tif"}),
            0);
  // Turns the page files into PCX, again starting from page 1 and taking page 2 with it.
  ASSERT_EQ(Convert(Converter::kFaxc, {"-b0", "C:\\KVS\\INCOMING\\A002P001.tif", "C:\\KVS\\INCOMING\\A002P001.pcx"}),
            0);
  std::vector<FaxPage> one = ReadAs(b_, "KVS/INCOMING/A002P001.PCX", DocumentKind::kPcx);
  std::vector<FaxPage> two = ReadAs(b_, "KVS/INCOMING/A002P002.PCX", DocumentKind::kPcx);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(one[0].resolution, Resolution::kFine);
  EXPECT_EQ(two[0].resolution, Resolution::kFine);
  // The standard page must equal its own conversion to fine, and the page that was fine already
  // must come through unchanged.
  EXPECT_TRUE(SamePixels(one[0], ToResolution(standard, Resolution::kFine)));
  EXPECT_TRUE(SamePixels(two[0], fine));
  EXPECT_FALSE(b_.Exists("KVS/INCOMING/A002P003.PCX"));
}

TEST_F(ConvertersTest, FaxwTextSwitches) {
  std::string text;
  for (int i = 0; i < 70; ++i) text += "Line " + std::to_string(i) + " of the letter\r\n";
  // With 66 lines to a page, 70 lines fill one page and put 4 on a second, and the form feed opens
  // a third. With 88 lines to a page all 70 fit on one, so the form feed makes two.
  text += "\f" "After the form feed\r\n";
  b_.Write("KVS/LETTER.TXT", text);
  struct Case {
    std::vector<std::string> switches;
    Resolution resolution;
    size_t pages;
  };
  const Case cases[] = {
      {{"-e1", "-c0", "-i6", "-n66", "-x2", "-v1", "-f0"}, Resolution::kFine, 3},
      {{"-e1", "-c0", "-i6", "-n66", "-x2", "-v0", "-f0"}, Resolution::kStandard, 3},
      {{"-e1", "-c0", "-i8", "-n88", "-x3", "-v0", "-f0"}, Resolution::kStandard, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.switches;
    words.push_back("LETTER.TXT");
    words.push_back("OUTGOING\\F003P001.TIF");
    ASSERT_EQ(Convert(Converter::kFaxw, words), 0);
    std::vector<FaxPage> pages;
    // Counts pages as a reader of the folder would, up to the first gap. The last case makes two
    // pages where the one before made three, so it passes only if the old P003 was dropped.
    for (size_t i = 1; i <= 3; ++i) {
      const std::string rel = "KVS/OUTGOING/F003P00" + std::to_string(i) + ".TIF";
      if (!b_.Exists(rel)) break;
      std::vector<FaxPage> p = b_.ReadTiff(rel);
      pages.insert(pages.end(), p.begin(), p.end());
    }
    // words[3] is the switch for lines per page, which names the failing layout.
    ASSERT_EQ(pages.size(), c.pages) << words[3];
    for (const FaxPage& p : pages) {
      EXPECT_EQ(p.resolution, c.resolution);
      EXPECT_EQ(p.width, kFaxWidth);
      EXPECT_TRUE(HasInk(p));
    }
  }
  // -n0: one strip as long as the text, for a cover graphic.
  b_.Write("KVS/BANNER.TXT", "Our banner\r\n");
  // -n66 and -n0 are both given, and the later one has to win for the strip to come out short.
  ASSERT_EQ(Convert(Converter::kFaxw, {"-e1", "-c0", "-i6", "-n66", "-x2", "-v0", "-f0", "-n0", "-t1", "-b1",
                                       "BANNER.TXT", "BOTTOM.TIF"}),
            0);
  std::vector<FaxPage> strip = b_.ReadTiff("KVS/BOTTOM.TIF");
  ASSERT_EQ(strip.size(), 1u);
  EXPECT_LT(strip[0].height, kStandardSheetRows / 4);
  EXPECT_TRUE(HasInk(strip[0]));
}

TEST_F(ConvertersTest, GraphicsReferencesPlaceOnlyFilesOfTheGatewayRoot) {
  // Standard resolution like the -v0 text page it goes into, so the rows can be compared without
  // scaling.
  const FaxPage logo = MarkedPage(2, Resolution::kStandard, 50);
  b_.WriteTiff("KVS/TOP.TIF", {logo});
  b_.WriteTiff("KVS/INCOMING/A002P001.DCX", {MarkedPage(3, Resolution::kStandard, 50)});
  b_.WriteTiff("GAMMA/OTHER.TIF", {MarkedPage(4, Resolution::kStandard, 50)});
  b_.WriteTiff("KVS/ART/BOTTOM.TIF", {MarkedPage(5, Resolution::kStandard, 50)});
  b_.WriteTiff("KVS/OUTGOING/F001P001.TIF", {MarkedPage(6, Resolution::kStandard, 50)});
  const std::vector<std::string> text_switches = {"-e1", "-c0", "-i6", "-n66", "-x2", "-v0", "-f0"};
  // Each call writes COVER.DOC anew and aims at the same output name, so a caller that expects a
  // failure has to clear that name first.
  auto convert = [&](const std::string& text) {
    b_.Write("KVS/COVER.DOC", text);
    std::vector<std::string> words = text_switches;
    words.push_back("COVER.DOC");
    words.push_back("OUTGOING\\F009P001.TIF");
    return Convert(Converter::kFaxw, words);
  };
  ASSERT_EQ(convert("@/C:\\KVS\\TOP.TIF@/\r\nTO: Jane\r\n"), 0);
  std::vector<FaxPage> cover = b_.ReadTiff("KVS/OUTGOING/F009P001.TIF");
  ASSERT_EQ(cover.size(), 1u);
  EXPECT_TRUE(ContainsRows(cover[0], logo));
  // A subfolder of the root is allowed, and a reference may be the whole text.
  EXPECT_EQ(convert("@/C:\\KVS\\ART\\BOTTOM.TIF@/"), 0);
  // Refused are the folders of received and outgoing faxes, although both lie below the root, a
  // folder beside the root, and a path that starts in the root but climbs out with two dots.
  for (const char* elsewhere : {"@/C:\\KVS\\INCOMING\\A002P001.DCX@/", "@/\\GAMMA\\OTHER.TIF@/",
                                "@/OUTGOING\\F001P001.TIF@/",
                                "@/C:\\KVS\\..\\GAMMA\\OTHER.TIF@/"}) {
    SCOPED_TRACE(elsewhere);
    // Removes the output of the run before, so that a page found afterwards could come only from
    // this one.
    std::remove(b_.site().Host("KVS/OUTGOING/F009P001.TIF").c_str());
    EXPECT_NE(convert(std::string(elsewhere) + "\r\nTO: Jane\r\n"), 0);
    EXPECT_FALSE(b_.Exists("KVS/OUTGOING/F009P001.TIF"));
  }
}

TEST_F(ConvertersTest, KindsWithoutReaderAndBadCommandLinesFail) {
  // The file exists, so the refusals below are about its kind and not about a missing input.
  b_.Write("KVS/PLOT.PLT", "IN;SP1;PU0,0;PD100,100;");
  struct Case {
    Converter converter;
    std::vector<std::string> words;
    int status;
  };
  // The status tells the causes apart: a kind that cannot be read, an input that is not there, and
  // a command line with an unknown switch or without an output name.
  const Case cases[] = {
      {Converter::kFaxv, {"-l0", "-r215", "-s1", "-wA", "PLOT.PLT", "OUTGOING\\F004P001.TIF"}, kPagesNoReader},
      {Converter::kFaxe, {"PLOT.PLT", "OUTGOING\\F004P001.TIF"}, kPagesNoReader},
      {Converter::kFaxa, {"-l0", "-r215", "PLOT.PLT", "OUTGOING\\F004P001.TIF"}, kPagesNoReader},
      {Converter::kFaxc, {"-d1", "-f0", "PLOT.PLT", "OUTGOING\\F004P001.TIF"}, kPagesNoReader},
      {Converter::kFaxc, {"-t1", "MISSING.TIF", "OUTGOING\\F004P001.TIF"}, kPagesNoFile},
      {Converter::kFaxc, {"-q9", "PLOT.PLT", "OUTGOING\\F004P001.TIF"}, gamma::kConvertUsage},
      {Converter::kFaxw, {"PLOT.PLT"}, gamma::kConvertUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    EXPECT_EQ(Convert(c.converter, c.words), c.status);
    EXPECT_FALSE(b_.Exists("KVS/OUTGOING/F004P001.TIF"));
  }
}

}  // namespace
}  // namespace faxgate::testing
