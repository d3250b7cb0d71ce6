// Files of independent tools: netpbm's and ImageMagick's PCX and DCX files
// into flipset, and flipset's DCX files into those tools. Pixels are
// compared, never bytes. A test whose tools are not installed is skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "flipset/converter.h"
#include "tests/flipset/page_files.h"
#include "tests/flipset/run_flipset.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

using faxgate::testing::TempSite;
using namespace testfiles;

// The first of the names found as a program on PATH; empty when none is.
std::string FindProgram(std::initializer_list<const char*> names) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  for (const char* name : names) {
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      if (dir.empty()) continue;
      std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

struct Peers {
  std::string ppmtopcx, pcxtoppm;  // netpbm
  std::string convert, identify;   // ImageMagick
  bool netpbm() const { return !ppmtopcx.empty() && !pcxtoppm.empty(); }
  bool imagemagick() const { return !convert.empty() && !identify.empty(); }
};

// ImageMagick by the names its packages give it: "convert" alone may be
// some other program of that name.
Peers FindPeers() {
  Peers p;
  p.ppmtopcx = FindProgram({"ppmtopcx"});
  p.pcxtoppm = FindProgram({"pcxtoppm"});
  p.convert = FindProgram({"convert-im6.q16", "convert-im6"});
  p.identify = FindProgram({"identify-im6.q16", "identify-im6"});
  if (p.convert.empty() || p.identify.empty()) {
    std::string magick = FindProgram({"magick"});
    if (!magick.empty()) {
      p.convert = magick;
      p.identify = magick + " identify";
    }
  }
  return p;
}

#define REQUIRE_NETPBM() \
  if (!peers_.netpbm()) GTEST_SKIP() << "netpbm (ppmtopcx, pcxtoppm) is not installed"
#define REQUIRE_IMAGEMAGICK() \
  if (!peers_.imagemagick()) GTEST_SKIP() << "ImageMagick (convert, identify) is not installed"

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// An image as a netpbm file gives it: rows of bits, 1 = black.
struct Image {
  int width = 0;
  int height = 0;
  Rows rows;
};

// Reads a PBM (P4), PGM (P5) or PPM (P6) file; false when it is none.
// Grey and colour pixels count as black below half their maximum.
bool ReadPnm(const std::string& host_path, Image* image) {
  std::ifstream in(host_path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  const std::string magic = token();
  if (magic != "P4" && magic != "P5" && magic != "P6") return false;
  image->width = std::atoi(token().c_str());
  image->height = std::atoi(token().c_str());
  int maxval = magic == "P4" ? 1 : std::atoi(token().c_str());
  ++pos;  // the one whitespace byte before the raster
  if (image->width <= 0 || image->height <= 0 || maxval <= 0 || maxval > 255) return false;
  const size_t row_bytes = static_cast<size_t>(RowBytesFor(image->width));
  const size_t samples = magic == "P6" ? 3 : 1;
  const size_t in_row = magic == "P4" ? row_bytes : static_cast<size_t>(image->width) * samples;
  if (data.size() < pos + in_row * static_cast<size_t>(image->height)) return false;
  image->rows.assign(static_cast<size_t>(image->height), Row(row_bytes, 0));
  for (int y = 0; y < image->height; ++y) {
    const unsigned char* src =
        reinterpret_cast<const unsigned char*>(data.data()) + pos + in_row * static_cast<size_t>(y);
    Row& row = image->rows[static_cast<size_t>(y)];
    if (magic == "P4") {
      std::copy_n(src, row_bytes, row.begin());
      if (image->width % 8)
        row.back() &= static_cast<unsigned char>(0xFF << (8 - image->width % 8));
      continue;
    }
    for (int x = 0; x < image->width; ++x) {
      int sum = 0;
      for (size_t s = 0; s < samples; ++s) sum += src[static_cast<size_t>(x) * samples + s];
      if (sum * 2 < maxval * static_cast<int>(samples))
        row[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return true;
}

std::string PbmFile(const Rows& rows, int width) {
  std::string file = "P4\n" + std::to_string(width) + " " + std::to_string(rows.size()) + "\n";
  for (const Row& r : rows) file.append(reinterpret_cast<const char*>(r.data()), r.size());
  return file;
}

Rows BlackRows(int lines, int width = kFaxLinePixels) {
  return Rows(static_cast<size_t>(lines), Row(static_cast<size_t>(RowBytesFor(width)), 0xFF));
}

class InteropTest : public ::testing::Test {
 protected:
  InteropTest() : peers_(FindPeers()) {}

  std::string Host(const std::string& name) { return site_.Host("KVS/" + name); }
  void Put(const std::string& name, const std::string& bytes) {
    site_.WriteFile("KVS/" + name, bytes);
  }
  std::string Get(const std::string& name) { return site_.ReadFile("KVS/" + name); }
  bool Has(const std::string& name) { return site_.Exists("KVS/" + name); }
  bool TempLeft() { return Has("LKSHAJDM.PCX") || Has("lkshajdm.pcx"); }

  // Runs a shell command line; its exit status.
  int Sh(const std::string& command) {
    int w = std::system(command.c_str());
    return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  }
  // A PCX of the rows written by netpbm.
  std::string NetpbmPcx(const std::string& name, const Rows& rows, int width) {
    Put(name + ".PBM", PbmFile(rows, width));
    EXPECT_EQ(Sh(Quote(peers_.ppmtopcx) + " " + Quote(Host(name + ".PBM")) + " >" +
                 Quote(Host(name + ".PCX")) + " 2>/dev/null"),
              0);
    return Get(name + ".PCX");
  }
  // Page k of a DCX file cut out at its table offset into a file.
  void CutPage(const std::string& dcx, int k, const std::string& name) {
    std::string file = Get(dcx);
    uint32_t start = DcxWord(file, static_cast<size_t>(k));
    uint32_t end = DcxWord(file, static_cast<size_t>(k) + 1);
    if (end == 0) end = static_cast<uint32_t>(file.size());
    ASSERT_LT(start, end);
    ASSERT_LE(end, file.size());
    Put(name, file.substr(start, end - start));
  }
  // ImageMagick's sizes of a file's pages, one "w h" line each.
  std::string ImageMagickSizes(const std::string& name) {
    const std::string out = name + ".SIZES";
    EXPECT_EQ(Sh(peers_.identify + " -format '%w %h\\n' " + Quote(Host(name)) + " >" +
                 Quote(Host(out)) + " 2>/dev/null"),
              0);
    return Get(out);
  }
  // ImageMagick's pixels of page k (from 0) of a file.
  Image ImageMagickPage(const std::string& name, int k) {
    const std::string out = name + "." + std::to_string(k) + ".PBM";
    EXPECT_EQ(Sh(Quote(peers_.convert) + " " + Quote(Host(name) + "[" + std::to_string(k) + "]") +
                 " pbm:" + Quote(Host(out)) + " 2>/dev/null"),
              0);
    Image image;
    EXPECT_TRUE(ReadPnm(Host(out), &image)) << out;
    return image;
  }

  TempSite site_;
  Peers peers_;
};

TEST_F(InteropTest, NetpbmPagesGatheredInADcxBecomePageFilesWithTheirPixels) {
  REQUIRE_NETPBM();
  struct Page {
    const char* name;
    Rows rows;
    int width;
  };
  const std::vector<Page> pages = {
      {"text", TextRows(40, 1), 1728},
      {"blank", WhiteRows(20), 1728},
      {"black", BlackRows(6), 1728},
      {"random", RandomRows(10, 1728, 3), 1728},
      {"narrow text", TextRows(12, 2, 1000), 1000},
      {"wide random", RandomRows(5, 2000, 4), 2000},
  };
  std::vector<std::string> pcx;
  for (size_t k = 0; k < pages.size(); ++k)
    pcx.push_back(NetpbmPcx("P" + std::to_string(k), pages[k].rows, pages[k].width));
  // netpbm writes a one-colour page with white as palette entry 0 and every
  // bit 0; a page of both colours has black first.
  pcxfhead blank = DecodePcxHead(reinterpret_cast<const unsigned char*>(pcx[1].data()));
  ASSERT_TRUE(PcxWhiteIsZero(blank)) << "netpbm's blank page is not the case this test is for";
  ASSERT_FALSE(
      PcxWhiteIsZero(DecodePcxHead(reinterpret_cast<const unsigned char*>(pcx[0].data()))));

  Put("NETPBM.DCX", Dcx(pcx));
  Result r = RunFlipsetBinary({"NETPBM.DCX", "OUT"});
  ASSERT_EQ(r.status, 0) << r.out;
  for (size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE(pages[k].name);
    Rows got;
    ASSERT_TRUE(ReadCfaxPage(PageFileName("", "", "OUT", static_cast<int>(k) + 1), &got));
    EXPECT_EQ(got, AsFaxRows(pages[k].rows));
  }
  EXPECT_FALSE(Has(PageFileName("", "", "OUT", static_cast<int>(pages.size()) + 1)));
  EXPECT_FALSE(TempLeft());
}

// A CFAX set of a fine text page, a standard random page and a fine blank
// page, and the pixels each has in a DCX.
struct PageSet {
  std::vector<std::pair<Rows, uint8_t>> pages = {{TextRows(30, 1), kCfxFine},
                                                 {RandomRows(8, 1728, 2), kCfxStandard},
                                                 {WhiteRows(5), kCfxFine}};
  Rows InDcx(size_t k) const {
    return pages[k].second == kCfxStandard ? Doubled(pages[k].first) : pages[k].first;
  }
};

TEST_F(InteropTest, EveryPageOfAFlipsetDcxGivesItsPixelsInNetpbm) {
  REQUIRE_NETPBM();
  const PageSet set;
  for (size_t k = 0; k < set.pages.size(); ++k)
    Put(PageFileName("", "", "IN", static_cast<int>(k) + 1),
        CfaxPage(set.pages[k].first, set.pages[k].second));
  Result r = RunFlipsetBinary({"IN", "OUT.DCX"});
  ASSERT_EQ(r.status, 0) << r.out;
  for (size_t k = 0; k < set.pages.size(); ++k) {
    SCOPED_TRACE("page " + std::to_string(k + 1));
    const std::string page = "PAGE" + std::to_string(k + 1);
    CutPage("OUT.DCX", static_cast<int>(k) + 1, page + ".PCX");
    ASSERT_EQ(Sh(Quote(peers_.pcxtoppm) + " " + Quote(Host(page + ".PCX")) + " >" +
                 Quote(Host(page + ".PPM")) + " 2>/dev/null"),
              0);
    Image image;
    ASSERT_TRUE(ReadPnm(Host(page + ".PPM"), &image));
    EXPECT_EQ(image.width, 1728);
    EXPECT_EQ(image.rows, set.InDcx(k));
  }
}

TEST_F(InteropTest, ImageMagickOpensAFlipsetDcxAsItOpensAReferenceFile) {
  REQUIRE_IMAGEMAGICK();
  REQUIRE_NETPBM();
  const PageSet set;
  std::vector<std::string> reference;
  for (size_t k = 0; k < set.pages.size(); ++k) {
    Put(PageFileName("", "", "IN", static_cast<int>(k) + 1),
        CfaxPage(set.pages[k].first, set.pages[k].second));
    reference.push_back(NetpbmPcx("REF" + std::to_string(k), set.InDcx(k), 1728));
  }
  Put("REF.DCX", Dcx(reference));
  Result r = RunFlipsetBinary({"IN", "OUT.DCX"});
  ASSERT_EQ(r.status, 0) << r.out;

  EXPECT_EQ(ImageMagickSizes("OUT.DCX"), "1728 30\n1728 16\n1728 5\n");
  EXPECT_EQ(ImageMagickSizes("OUT.DCX"), ImageMagickSizes("REF.DCX"));
  // ImageMagick draws one-bit PCX pages inverted, whatever their palette,
  // so its pixels are compared with its reading of netpbm's pages. netpbm
  // stores a one-colour page with the other bit value than a page of both
  // colours: of the blank page only its being one colour is compared.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("page " + std::to_string(k + 1));
    Image ours = ImageMagickPage("OUT.DCX", k);
    Image ref = ImageMagickPage("REF.DCX", k);
    EXPECT_EQ(ours.width, 1728);
    EXPECT_EQ(ours.rows, ref.rows);
  }
  Image blank = ImageMagickPage("OUT.DCX", 2);
  ASSERT_FALSE(blank.rows.empty());
  const Row uniform(blank.rows[0].size(), blank.rows[0][0]);
  EXPECT_TRUE(blank.rows[0][0] == 0x00 || blank.rows[0][0] == 0xFF);
  EXPECT_EQ(blank.rows, Rows(blank.rows.size(), uniform));
}

// The header of page k of a DCX file's bytes.
pcxfhead DcxPageHead(const std::string& dcx, int k) {
  return DecodePcxHead(reinterpret_cast<const unsigned char*>(dcx.data()) +
                       DcxWord(dcx, static_cast<size_t>(k)));
}

// A PPM (P6) of grey levels, one byte a pixel given.
std::string GreyPpm(const std::vector<std::vector<unsigned char>>& rows, int width) {
  std::string file = "P6\n" + std::to_string(width) + " " + std::to_string(rows.size()) + "\n255\n";
  for (const auto& r : rows)
    for (unsigned char v : r) file.append(3, static_cast<char>(v));
  return file;
}

// ImageMagick writes every page of a bitmap as 8 bits in 3 planes, however
// it is asked: one page, three pages, and a PCX of its own gathered in a
// DCX all come back with the bitmap's pixels. A DCX of a one-bit netpbm
// page and a bitmap keeps both (the one-bit page's palette after its lines
// is no part of it).
TEST_F(InteropTest, ImageMagicksPagesOfABitmapConvertWithItsPixels) {
  REQUIRE_IMAGEMAGICK();
  REQUIRE_NETPBM();
  const std::vector<Rows> bitmaps = {TextRows(40, 1), RandomRows(10, 1728, 5), TextRows(30, 2)};
  for (size_t k = 0; k < bitmaps.size(); ++k)
    Put("B" + std::to_string(k) + ".PBM", PbmFile(bitmaps[k], 1728));
  NetpbmPcx("NETPBM", bitmaps[0], 1728);
  auto convert = [&](const std::vector<std::string>& from, const std::string& to) {
    std::string command = Quote(peers_.convert);
    for (const std::string& f : from) command += " " + Quote(Host(f));
    return Sh(command + " " + Quote(Host(to)) + " 2>/dev/null");
  };
  ASSERT_EQ(convert({"B0.PBM"}, "ONE.DCX"), 0);
  ASSERT_EQ(convert({"B0.PBM", "B1.PBM", "B2.PBM"}, "THREE.DCX"), 0);
  ASSERT_EQ(convert({"B1.PBM"}, "IM.PCX"), 0);
  Put("GATHERED.DCX", Dcx({Get("IM.PCX")}));
  ASSERT_EQ(convert({"NETPBM.PCX", "B2.PBM"}, "MIXED.DCX"), 0);
  const pcxfhead colour = DcxPageHead(Get("ONE.DCX"), 1);
  ASSERT_EQ(colour.pixbits, 8) << "ImageMagick's page is not the case this test is for";
  ASSERT_EQ(colour.planes, 3);
  ASSERT_EQ(DcxPageHead(Get("MIXED.DCX"), 1).pixbits, 1);
  struct Case {
    const char* dcx;
    std::vector<size_t> pages;  // of bitmaps
  } cases[] = {{"ONE.DCX", {0}}, {"THREE.DCX", {0, 1, 2}}, {"GATHERED.DCX", {1}}, {"MIXED.DCX", {0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dcx);
    const std::string out = std::string("O") + c.dcx[0];
    Result r = RunFlipsetBinary({c.dcx, out});
    ASSERT_EQ(r.status, 0) << r.out;
    for (size_t k = 0; k < c.pages.size(); ++k) {
      Rows got;
      ASSERT_TRUE(ReadCfaxPage(PageFileName("", "", out, static_cast<int>(k) + 1), &got));
      EXPECT_EQ(got, bitmaps[c.pages[k]]) << "page " << k + 1;
    }
    EXPECT_FALSE(Has(PageFileName("", "", out, static_cast<int>(c.pages.size()) + 1)));
    EXPECT_FALSE(TempLeft());
  }
}

// netpbm's 8-bit palette pages (the palette after the image data): a
// bitmap keeps its pixels, and a grey ramp is black where it is darker than
// half.
TEST_F(InteropTest, NetpbmEightBitPalettePagesConvertWithTheirPixels) {
  REQUIRE_NETPBM();
  const Rows text = TextRows(30, 3);
  std::vector<std::vector<unsigned char>> bitmap, ramp;
  for (const Row& r : text) {
    std::vector<unsigned char> grey(1728);
    for (int x = 0; x < 1728; ++x) grey[x] = (r[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    bitmap.push_back(grey);
  }
  for (int y = 0; y < 20; ++y) {
    std::vector<unsigned char> grey(1728);
    for (int x = 0; x < 1728; ++x) grey[x] = static_cast<unsigned char>((x + 7 * y) % 256);
    ramp.push_back(grey);
  }
  std::vector<std::string> pcx;
  std::vector<Rows> want;
  for (const auto& [name, rows] : {std::pair{"BITMAP", bitmap}, std::pair{"RAMP", ramp}}) {
    const std::string ppm = std::string(name) + ".PPM";
    Put(ppm, GreyPpm(rows, 1728));
    ASSERT_EQ(Sh(Quote(peers_.ppmtopcx) + " -8bit " + Quote(Host(ppm)) + " >" +
                 Quote(Host(std::string(name) + ".PCX")) + " 2>/dev/null"),
              0);
    pcx.push_back(Get(std::string(name) + ".PCX"));
    const pcxfhead h = DecodePcxHead(reinterpret_cast<const unsigned char*>(pcx.back().data()));
    ASSERT_EQ(h.pixbits, 8) << name;
    ASSERT_EQ(h.planes, 1) << name;
    Image image;
    ASSERT_TRUE(ReadPnm(Host(ppm), &image));
    want.push_back(image.rows);
  }
  EXPECT_EQ(want[0], text);
  Put("EIGHT.DCX", Dcx(pcx));
  Result r = RunFlipsetBinary({"EIGHT.DCX", "OUT"});
  ASSERT_EQ(r.status, 0) << r.out;
  for (size_t k = 0; k < want.size(); ++k) {
    Rows got;
    ASSERT_TRUE(ReadCfaxPage(PageFileName("", "", "OUT", static_cast<int>(k) + 1), &got));
    EXPECT_EQ(got, want[k]) << "page " << k + 1;
  }
}

// ImageMagick's grey gradient, across the page: black where the source is
// darker than half, white from there on.
TEST_F(InteropTest, ImageMagicksGreyGradientIsBlackWhereDarkerThanHalf) {
  REQUIRE_IMAGEMAGICK();
  ASSERT_EQ(Sh(Quote(peers_.convert) + " -size 40x1728 gradient:black-white -rotate 270 -depth 8 " +
               Quote(Host("GRAD.PGM")) + " 2>/dev/null"),
            0);
  ASSERT_EQ(Sh(Quote(peers_.convert) + " " + Quote(Host("GRAD.PGM")) + " " + Quote(Host("GRAD.DCX")) +
               " 2>/dev/null"),
            0);
  Image source;
  ASSERT_TRUE(ReadPnm(Host("GRAD.PGM"), &source));
  ASSERT_EQ(source.width, 1728);
  ASSERT_EQ(source.rows.size(), 40u);
  // Dark on the left: the first pixel black, the last white.
  ASSERT_EQ(source.rows[0].front() & 0x80, 0x80);
  ASSERT_EQ(source.rows[0].back() & 0x01, 0x00);
  ASSERT_NE(DcxPageHead(Get("GRAD.DCX"), 1).pixbits, 1);
  Result r = RunFlipsetBinary({"GRAD.DCX", "OUT"});
  ASSERT_EQ(r.status, 0) << r.out;
  Rows got;
  ASSERT_TRUE(ReadCfaxPage("OUT.001", &got));
  EXPECT_EQ(got, source.rows);
}

}  // namespace
}  // namespace flipset
