// Documents of every kind into pages: an image keeps its pixels through
// every reader, PostScript and PDF come through ghostscript, kinds without
// a reader and damaged files give one clear error and no pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/endian.h"
#include "flipset/dcx_format.h"
#include "tests/boards/pages/pages_test_util.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

using faxgate::testing::ShellQuote;
using faxgate::testing::TempSite;
using testing::FirstDifference;
using testing::Ink;
using testing::PatternPage;
using testing::PlacedDifference;

// The page as a raw PBM file (1 = black, rows padded to bytes).
std::string Pbm(const FaxPage& p) {
  // FaxPage keeps its bits as raw PBM wants them, so they are copied without conversion. A page
  // 1000 wide and 140 high gives 140 rows of 125 bytes after the header.
  std::string s = "P4\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
  s.append(reinterpret_cast<const char*>(p.bits.data()), p.bits.size());
  return s;
}

// Runs a command that must exit with 0. The ASSERT ends this function and not the calling test, so
// later checks still run after a failed command. The tests need the netpbm, libtiff, ImageMagick
// and ghostscript tools on the path.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// A failed read is reported here, but the pages are returned all the same, so a caller should
// check their number before it indexes them.
std::vector<FaxPage> Read(const std::string& path, DocumentKind kind, const TextLayout& layout = {}) {
  std::vector<FaxPage> pages;
  Result r = ReadDocument(path, kind, layout, &pages);
  EXPECT_TRUE(r.ok()) << path << ": " << r.what();
  return pages;
}

// Pages as a DCX file: the table, then the PCX files one after another.
std::string Dcx(const std::vector<std::string>& pcx) {
  std::string out(flipset::kDcxHeadSize, '\0');
  // The braces zero the table, so the entries after the last page stay 0, which ends the list in a
  // DCX file. An empty pcx list gives a table without pages.
  flipset::DcxTable table{};
  table[0] = flipset::kDcxMagic;
  uint32_t at = flipset::kDcxHeadSize;
  for (size_t k = 0; k < pcx.size(); ++k) {
    // Slot 0 holds the magic, so page k goes in slot k + 1. Offsets count from the start of the
    // file: the first page is at kDcxHeadSize, the second at kDcxHeadSize plus the size of the
    // first.
    table[k + 1] = at;
    at += static_cast<uint32_t>(pcx[k].size());
  }
  flipset::EncodeDcxTable(table, std::span<unsigned char, flipset::kDcxHeadSize>(
                                     reinterpret_cast<unsigned char*>(out.data()), flipset::kDcxHeadSize));
  for (const auto& p : pcx) out += p;
  return out;
}

TEST(DocumentsTest, AnImageKeepsItsPixelsThroughEveryReader) {
  TempSite site(false);
  // One narrower than a fax line (padded white) and one wider (cut).
  for (const FaxPage& image : {PatternPage(1000, 140, 11), PatternPage(2000, 90, 12)}) {
    // The second image overwrites the files of the first, so every file must be made again in each
    // pass before it is read.
    site.WriteFile("img.pbm", Pbm(image));
    const std::string pbm = ShellQuote(site.Host("img.pbm"));
    Shell("ppmtopcx " + pbm + " > " + ShellQuote(site.Host("img.pcx")) + " 2>/dev/null");
    // The resolution is stated here so that the check on g4.tif below has something to read; 204
    // by 196 is the fine fax resolution.
    Shell("pamtotiff -g4 -xresolution 204 -yresolution 196 " + pbm + " > " +
        ShellQuote(site.Host("g4.tif")) + " 2>/dev/null");
    Shell("pamtotiff -none " + pbm + " > " + ShellQuote(site.Host("plain.tif")) + " 2>/dev/null");
    // -B writes the TIFF in big-endian byte order, so this file also tests the reader's byte
    // swapping.
    Shell("tiffcp -B -c g3 " + ShellQuote(site.Host("plain.tif")) + " " + ShellQuote(site.Host("mac.tif")));
    Shell("pnmtopng " + pbm + " > " + ShellQuote(site.Host("img.png")) + " 2>/dev/null");
    const std::string pcx = site.ReadFile("img.pcx");
    // The same PCX goes in twice. Both pages must equal the image, which would fail if the second
    // offset were wrong.
    site.WriteFile("img.dcx", Dcx({pcx, pcx}));
    struct Case {
      const char* file;
      DocumentKind kind;
      size_t pages;
    };
    const Case cases[] = {
        {"img.pbm", DocumentKind::kNetpbm, 1},   {"img.pcx", DocumentKind::kPcx, 1},
        {"img.dcx", DocumentKind::kDcx, 2},      {"g4.tif", DocumentKind::kTiff, 1},
        {"plain.tif", DocumentKind::kTiff, 1},   {"mac.tif", DocumentKind::kMacTiff, 1},
        {"g4.tif", DocumentKind::kBoardFax, 1},  {"img.png", DocumentKind::kPng, 1},
    };
    for (const Case& c : cases) {
      const std::vector<FaxPage> pages = Read(site.Host(c.file), c.kind);
      ASSERT_EQ(pages.size(), c.pages) << c.file;
      for (const FaxPage& p : pages) EXPECT_EQ(PlacedDifference(p, image), "") << c.file << " " << image.width;
      // kMacTiff and kBoardFax are TIFF files by content, so sniffing can only answer kTiff for
      // them; the narrower kind has to come from the caller.
      EXPECT_EQ(SniffFileKind(site.Host(c.file)),
                c.kind == DocumentKind::kMacTiff || c.kind == DocumentKind::kBoardFax ? DocumentKind::kTiff
                                                                                       : c.kind)
          << c.file;
    }
    // The resolution comes from the image: 196 lines an inch is fine, none
    // stated (PBM, PNG without pHYs) is the converter's choice.
    EXPECT_EQ(Read(site.Host("g4.tif"), DocumentKind::kTiff)[0].resolution, Resolution::kFine);
    EXPECT_EQ(Read(site.Host("img.pbm"), DocumentKind::kNetpbm)[0].resolution, Resolution::kStandard);
    // Where the image states no resolution, the layout's is used: the default layout gave standard
    // above, this one gives fine for the same file.
    TextLayout fine;
    fine.resolution = Resolution::kFine;
    EXPECT_EQ(Read(site.Host("img.pbm"), DocumentKind::kNetpbm, fine)[0].resolution, Resolution::kFine);
  }
}

TEST(DocumentsTest, GreyImagesBecomeBlackAndWhite) {
  TempSite site(false);
  // A PGM whose left half is dark grey and right half light grey.
  std::string pgm = "P5\n200 10\n255\n";
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 200; ++x) pgm += static_cast<char>(x < 100 ? 60 : 200);
  site.WriteFile("grey.pgm", pgm);
  const std::vector<FaxPage> pages = Read(site.Host("grey.pgm"), DocumentKind::kNetpbm);
  ASSERT_EQ(pages.size(), 1u);
  // The left half is 100 by 10 pixels, so 1000 means that every one of them turned black.
  // Dithering a grey of 60 would have left white dots among them.
  EXPECT_EQ(Ink(pages[0], 0, 0, 100, 10), 1000);
  // The area runs on to the full fax width, so it covers both the light half and the white padding
  // from column 200.
  EXPECT_EQ(Ink(pages[0], 100, 0, kFaxWidth, 10), 0);
  // ImageMagick writes a PCX page of the same picture in 8-bit planes:
  // flipset's reader makes the same black and white of it.
  Shell("convert " + ShellQuote(site.Host("grey.pgm")) + " " + ShellQuote(site.Host("grey.pcx")));
  const std::vector<FaxPage> pcx = Read(site.Host("grey.pcx"), DocumentKind::kPcx);
  ASSERT_EQ(pcx.size(), 1u);
  EXPECT_EQ(Ink(pcx[0], 0, 0, 100, 10), 1000);
  EXPECT_EQ(Ink(pcx[0], 100, 0, kFaxWidth, 10), 0);
}

TEST(DocumentsTest, PcxPagesNoWriterMakesAreRefused) {
  TempSite site(false);
  // A 1-bit picture whose header then claims 8 bits in 2 planes.
  FaxPage page = FaxPage::White(64, 8, Resolution::kFine);
  // Starting from a well-formed file leaves the claimed depth as the one thing wrong with it.
  ASSERT_TRUE(WritePcx(site.Host("odd.pcx"), page).ok());
  std::string bytes = site.ReadFile("odd.pcx");
  bytes[3] = 8;   // bits per pixel
  bytes[65] = 2;  // planes
  site.WriteFile("odd.pcx", bytes);
  std::vector<FaxPage> none;
  Result r = ReadDocument(site.Host("odd.pcx"), DocumentKind::kPcx, {}, &none);
  // An unsupported layout of bits and planes gets the same code as a kind that has no reader at
  // all.
  EXPECT_EQ(r.code(), kPagesNoReader);
  EXPECT_NE(r.what().find("odd.pcx"), std::string::npos) << r.what();
  EXPECT_TRUE(none.empty());
}

TEST(DocumentsTest, PostScriptAndPdfAreRenderedByGhostscript) {
  TempSite site(false);
  // Two A4 pages, each a black box one inch square an inch from the
  // bottom left corner.
  const std::string box = "72 72 moveto 144 72 lineto 144 144 lineto 72 144 lineto closepath fill showpage\n";
  // The leading dash is deliberate: a file name that looks like an option must still reach
  // ghostscript as a file. The command below writes ./-box.ps for the same reason.
  site.WriteFile("-box.ps", "%!PS\n<< /PageSize [595 842] >> setpagedevice\n" + box + box);
  Shell("cd " + ShellQuote(site.root()) + " && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=box.pdf ./-box.ps");
  for (const char* file : {"-box.ps", "box.pdf"}) {
    for (Resolution res : {Resolution::kStandard, Resolution::kFine}) {
      TextLayout layout;
      layout.resolution = res;
      const DocumentKind kind = std::string(file).ends_with(".ps") ? DocumentKind::kPostScript : DocumentKind::kPdf;
      EXPECT_EQ(SniffFileKind(site.Host(file)), kind);
      const std::vector<FaxPage> pages = Read(site.Host(file), kind, layout);
      ASSERT_EQ(pages.size(), 2u) << file;
      // The second page is the one examined, so rendering must go on correctly past the first.
      const FaxPage& p = pages[1];
      const int lpi = LinesPerInch(res);
      EXPECT_EQ(p.width, kFaxWidth);
      EXPECT_EQ(p.resolution, res);
      // 842 points at 72 to the inch make 842 * 196 / 72 = 2292 rows at 196 lines an inch, and
      // half as many at 98. Two rows of rounding are allowed.
      EXPECT_NEAR(p.height, 842 * lpi / 72, 2) << file;
      // The box: from 1 to 2 inches across and 1 to 2 inches up.
      const int top = p.height - 2 * lpi, bottom = p.height - lpi;
      // At 204 dots an inch the box spans columns 204 to 408. The counted area is inset by 10
      // columns and 4 rows on each side to keep clear of the edges. At 196 lines an inch that is
      // 184 * 188 = 34592 pixels, of which 95 percent, or 32862, must be exceeded.
      EXPECT_GT(Ink(p, 214, top + 4, 398, bottom - 4), (184 * (lpi - 8)) * 95 / 100) << file;
      // White above the box shows that the page is not upside down: PostScript measures from the
      // bottom, fax rows from the top.
      EXPECT_EQ(Ink(p, 0, 0, kFaxWidth, top - 4), 0) << file;
      EXPECT_EQ(Ink(p, 420, 0, kFaxWidth, p.height), 0) << file;
    }
  }
}

TEST(DocumentsTest, KindsWithoutAReaderAreRefusedByName) {
  TempSite site(false);
  // The file exists, so the error cannot be about a missing one. It is the same file for every
  // kind, which shows that the kind passed in decides and not the content.
  site.WriteFile("PLAN.PLT", "IN;SP1;PU0,0;PD100,100;");
  const std::pair<DocumentKind, const char*> kinds[] = {
      {DocumentKind::kHalo, "Halo image"},     {DocumentKind::kEpson, "Epson printer"},
      {DocumentKind::kAutoCad, "AutoCAD plot"}, {DocumentKind::kHpgl, "HPGL plot"},
      {DocumentKind::kPcl, "PCL printer"},
  };
  for (const auto& [kind, name] : kinds) {
    std::vector<FaxPage> pages;
    Result r = ReadDocument(site.Host("PLAN.PLT"), kind, {}, &pages);
    EXPECT_EQ(r.code(), kPagesNoReader) << name;
    EXPECT_EQ(r.what(), site.Host("PLAN.PLT") + ": no reader for " + name + " files");
    EXPECT_EQ(r.what().find('\n'), std::string::npos);
    EXPECT_TRUE(pages.empty());
  }
}

TEST(DocumentsTest, DamagedAndMissingFilesGiveAClearErrorAndNoPages) {
  TempSite site(false);
  const FaxPage image = PatternPage(300, 40, 4);
  site.WriteFile("img.pbm", Pbm(image));
  Shell("ppmtopcx " + ShellQuote(site.Host("img.pbm")) + " > " + ShellQuote(site.Host("img.pcx")) + " 2>/dev/null");
  Shell("pamtotiff -g4 " + ShellQuote(site.Host("img.pbm")) + " > " + ShellQuote(site.Host("img.tif")) + " 2>/dev/null");
  Shell("pnmtopng " + ShellQuote(site.Host("img.pbm")) + " > " + ShellQuote(site.Host("img.png")) + " 2>/dev/null");
  const std::string pcx = site.ReadFile("img.pcx"), tif = site.ReadFile("img.tif"),
                    png = site.ReadFile("img.png"), pbm = site.ReadFile("img.pbm");
  std::string far_dcx = Dcx({pcx});
  // Bytes 4 to 7 are the first page offset, right after the magic. 1 << 30 points about a gigabyte
  // into a file far smaller than that.
  dos::EncodeU32(reinterpret_cast<unsigned char*>(far_dcx.data()) + 4, 1u << 30);
  // The page is brought to fax width before it is written as a CFAX page.
  const FaxPage fax = FitToFaxWidth(image);
  ASSERT_TRUE(WriteCfaxPage(site.Host("page.001"), fax).ok());
  const std::string cfax = site.ReadFile("page.001");
  struct Case {
    const char* name;
    std::string bytes;
    DocumentKind kind;
  };
  // The damage varies in depth. 60 bytes of PCX end inside its 128-byte header, while half a file
  // has a good header and too little data. cut.pbm lacks 10 bytes of its last 38-byte row, and
  // huge.pbm promises 999999 rows and brings none. The TIFF mark needs an explicit length because
  // it ends in a zero byte.
  const Case cases[] = {
      {"short.pcx", pcx.substr(0, 60), DocumentKind::kPcx},
      {"cut.pcx", pcx.substr(0, pcx.size() / 2), DocumentKind::kPcx},
      {"text.pcx", "just some text", DocumentKind::kPcx},
      {"bad.dcx", "\x01\x02\x03\x04" + pcx, DocumentKind::kDcx},
      {"far.dcx", far_dcx, DocumentKind::kDcx},
      {"empty.dcx", Dcx({}), DocumentKind::kDcx},
      {"junk.tif", std::string("II*\0", 4) + std::string(100, '\x7F'), DocumentKind::kTiff},
      {"cut.tif", tif.substr(0, tif.size() / 2), DocumentKind::kTiff},
      {"text.tif", "not a tiff", DocumentKind::kTiff},
      {"cut.png", png.substr(0, png.size() / 2), DocumentKind::kPng},
      {"cut.pbm", pbm.substr(0, pbm.size() - 10), DocumentKind::kNetpbm},
      {"huge.pbm", "P4\n100 999999\n", DocumentKind::kNetpbm},
      {"head.001", cfax.substr(0, 100), DocumentKind::kCfaxPage},
      {"short.001", cfax.substr(0, 50), DocumentKind::kCfaxPage},
      {"bad.ps", "%!PS\n/undefinedthing foo\n", DocumentKind::kPostScript},
  };
  for (const Case& c : cases) {
    site.WriteFile(c.name, c.bytes);
    std::vector<FaxPage> pages;
    Result r = ReadDocument(site.Host(c.name), c.kind, {}, &pages);
    EXPECT_FALSE(r.ok()) << c.name;
    // Each failure must name the file and fit on one line, even for PostScript, where
    // ghostscript's own error output runs over several lines.
    EXPECT_NE(r.what().find(site.Host(c.name)), std::string::npos) << c.name << ": " << r.what();
    EXPECT_EQ(r.what().find('\n'), std::string::npos) << c.name << ": " << r.what();
    // A reader that got through part of the file must not hand over the rows it had.
    EXPECT_TRUE(pages.empty()) << c.name;
  }
  std::vector<FaxPage> pages;
  Result r = ReadDocument(site.Host("MISSING.TXT"), DocumentKind::kText, {}, &pages);
  // A missing file has a code of its own, apart from that for kinds without a reader.
  EXPECT_EQ(r.code(), kPagesNoFile);
  EXPECT_NE(r.what().find("MISSING.TXT"), std::string::npos);
}

TEST(DocumentsTest, SniffsKindsByContent) {
  // Strings with zero bytes are given a length, as they would otherwise stop at the first zero.
  // "\x1B" and "E" are separate literals because E is a hex digit and would be taken into the
  // escape. High bytes alone do not stop a file from being text, as the next to last case shows.
  const std::pair<std::string, DocumentKind> cases[] = {
      {std::string("\xB1\x68\xDE\x3A\0\0\0\0", 8), DocumentKind::kDcx},
      {std::string("\x80\x01\x40\x02", 4) + std::string(96, '\0'), DocumentKind::kCfaxPage},
      {std::string("II*\0", 4), DocumentKind::kTiff},
      {std::string("MM\0*", 4), DocumentKind::kTiff},
      {"\x89PNG\r\n\x1A\n", DocumentKind::kPng},
      {"%PDF-1.4\n", DocumentKind::kPdf},
      {"%!PS-Adobe-3.0\n", DocumentKind::kPostScript},
      {"P4\n10 10\n", DocumentKind::kNetpbm},
      {std::string("\x0A\x05\x01\x01", 4) + std::string(124, '\0'), DocumentKind::kPcx},
      {"\x1B" "E\x1B&l0O", DocumentKind::kPcl},
      {"Dear Sir,\r\n\tthe fax.\f\r\n", DocumentKind::kText},
      {"\xC9\xCD\xBB rules\r\n", DocumentKind::kText},
      {std::string("\x01\x02\x03\0\x05", 5), DocumentKind::kUnknown},
  };
  for (const auto& [bytes, kind] : cases) {
    EXPECT_EQ(SniffKind({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}), kind)
        << KindName(kind);
  }
}

}  // namespace
}  // namespace faxgate::boards
