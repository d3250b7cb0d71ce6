// faxgate-view on every kind of page file: the pictures hold the pages'
// own pixels, standard pages with their rows doubled.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/endian.h"
#include "dos/host_file.h"
#include "flipset/dcx_format.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"
#include "tools/view_png.h"
#include "tools/view_tool.h"

namespace {

using faxgate::boards::FaxPage;
using faxgate::boards::Resolution;
using faxgate::testing::RunBuiltProgram;
using faxgate::testing::TempSite;

void SetPixel(FaxPage* p, int x, int y) { p->row(y)[x >> 3] |= 0x80 >> (x & 7); }

// A page with a block of ink, a lone dot and a diagonal, each placed by n so
// that the pages of one file differ.
FaxPage KnownPage(Resolution resolution, int n) {
  FaxPage p = FaxPage::White(faxgate::boards::kFaxWidth, 300, resolution);
  for (int y = 20; y < 60; ++y)
    for (int x = 100 + 50 * n; x < 300 + 50 * n; ++x) SetPixel(&p, x, y);
  SetPixel(&p, 1727, 299);
  for (int k = 0; k < 200; ++k) SetPixel(&p, 400 + k + n, 80 + k);
  return p;
}

// A DCX file of the PCX files of the pages, laid out as the converter lays
// out its own.
std::string MakeDcx(const TempSite& site, const std::vector<FaxPage>& pages) {
  std::vector<std::string> pcx;
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string path = site.Host("page" + std::to_string(i) + ".pcx");
    EXPECT_TRUE(faxgate::boards::WritePcx(path, pages[i]).ok());
    pcx.push_back(site.ReadFile("page" + std::to_string(i) + ".pcx"));
  }
  flipset::DcxTable table{};
  table[0] = flipset::kDcxMagic;
  uint32_t offset = flipset::kDcxHeadSize;
  for (size_t i = 0; i < pcx.size(); ++i) {
    table[i + 1] = offset;
    offset += static_cast<uint32_t>(pcx[i].size());
  }
  std::array<unsigned char, flipset::kDcxHeadSize> head{};
  flipset::EncodeDcxTable(table, head);
  std::string dcx(reinterpret_cast<const char*>(head.data()), head.size());
  for (const std::string& p : pcx) dcx += p;
  return dcx;
}

// The page a picture shows: what a fine page of the picture's rows holds.
FaxPage PictureOf(const std::string& path) {
  std::vector<FaxPage> pages;
  faxgate::Result r = faxgate::boards::ReadDocument(path, faxgate::boards::DocumentKind::kPng,
                                                    faxgate::boards::TextLayout{}, &pages);
  EXPECT_TRUE(r.ok()) << r.what();
  return pages.empty() ? FaxPage() : pages.front();
}

void ExpectSamePixels(const FaxPage& picture, const FaxPage& page, const std::string& what) {
  const FaxPage fine = faxgate::boards::ToResolution(page, Resolution::kFine);
  ASSERT_EQ(picture.width, fine.width) << what;
  ASSERT_EQ(picture.height, fine.height) << what;
  EXPECT_TRUE(picture.bits == fine.bits) << what;
}

struct KindCase {
  const char* name;  // the input as faxgate-view is given it
  std::vector<FaxPage> pages;
};

// Writes the input of a case into the site.
void WriteInput(const TempSite& site, const KindCase& c) {
  const std::string name = c.name;
  const std::string path = site.Host(name);
  if (name == "in.tif") {
    ASSERT_TRUE(faxgate::boards::WriteFaxTiff(path, c.pages, faxgate::boards::FaxCoding::kG4).ok());
  } else if (name == "in.pcx") {
    ASSERT_TRUE(faxgate::boards::WritePcx(path, c.pages[0]).ok());
  } else if (name == "PAGE.001") {
    ASSERT_TRUE(faxgate::boards::WriteCfaxPage(path, c.pages[0]).ok());
  } else if (name == "RECV12") {
    ASSERT_TRUE(faxgate::boards::WriteCfaxSet(path, c.pages).ok());
  } else if (name == "in.dcx") {
    site.WriteFile(name, MakeDcx(site, c.pages));
  }
}

TEST(ViewTest, EveryKindOfInputGivesItsPagesPixelForPixel) {
  const FaxPage fine = KnownPage(Resolution::kFine, 0);
  const FaxPage standard = KnownPage(Resolution::kStandard, 1);
  const std::vector<KindCase> cases = {
      {"in.tif", {fine, standard}},
      {"in.pcx", {standard}},
      {"PAGE.001", {fine}},
      {"RECV12", {standard, fine, KnownPage(Resolution::kFine, 2)}},
      {"in.dcx", {fine, standard}},
  };
  for (const KindCase& c : cases) {
    TempSite site;
    WriteInput(site, c);
    auto r = RunBuiltProgram(site, "faxgate-view", {site.Host(c.name), site.Host("out")});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const std::string base = faxgate::tools::PictureBaseName(c.name);
    std::string listed;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "-%03zu.png", i + 1);
      const std::string picture = "out/" + base + suffix;
      listed += site.Host(picture) + "\n";
      ExpectSamePixels(PictureOf(site.Host(picture)), c.pages[i], picture);
    }
    listed += site.Host("out/" + base + "-sheet.png") + "\n";
    EXPECT_EQ(r.out, listed) << c.name;
    EXPECT_FALSE(site.Exists("out/" + base + "-" + std::to_string(c.pages.size() + 1) + ".png"));
  }
}

TEST(ViewTest, TheContactSheetShowsEveryPageReduced) {
  TempSite site;
  const std::vector<FaxPage> pages = {KnownPage(Resolution::kFine, 0),
                                      KnownPage(Resolution::kStandard, 4)};
  ASSERT_TRUE(faxgate::boards::WriteFaxTiff(site.Host("two.tif"), pages,
                                            faxgate::boards::FaxCoding::kG4)
                  .ok());
  ASSERT_EQ(RunBuiltProgram(site, "faxgate-view", {site.Host("two.tif"), site.Host("out")}).status,
            0);
  const FaxPage sheet = PictureOf(site.Host("out/two-sheet.png"));
  const faxgate::tools::SheetLayout layout = faxgate::tools::ChooseSheetLayout(2);
  ASSERT_EQ(layout.factor, 4);
  // Margin 12, a frame pixel, then the page shrunk by 4; the second page one
  // cell (its 432 pixels, two frame pixels and a margin) to the right.
  const int left[2] = {13, 13 + 432 + 2 + 12};
  // The ink block of page 1 is at x 100..299, rows 20..59; of page 2 (a
  // standard page, rows doubled) at x 300..499, picture rows 40..119.
  EXPECT_TRUE(sheet.pixel(left[0] + 200 / 4, 13 + 40 / 4));
  EXPECT_TRUE(sheet.pixel(left[1] + 400 / 4, 13 + 80 / 4));
  EXPECT_FALSE(sheet.pixel(left[0] + 1000 / 4, 13 + 40 / 4));
  EXPECT_FALSE(sheet.pixel(left[1] + 200 / 4, 13 + 80 / 4));
  // The frames are drawn; the margin between them is white.
  EXPECT_TRUE(sheet.pixel(12, 13 + 30));
  EXPECT_FALSE(sheet.pixel(6, 13 + 30));
}

TEST(ViewTest, InputsThatAreNoPagesAreRefusedByName) {
  TempSite site;
  site.WriteFile("letter.txt", "Dear Sir,\nthis is text.\n");
  site.WriteFile("cut.tif", std::string("II*\0\x08\0\0\0", 8));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{site.Host("missing"), site.Host("out")}, 1, "missing: no such file"},
      {{site.Host("letter.txt"), site.Host("out")}, 1, "letter.txt: not a DCX, PCX"},
      {{site.Host("cut.tif"), site.Host("out")}, 1, "cut.tif"},
      {{site.Host("letter.txt")}, 2, "usage: faxgate-view INPUT OUTDIR"},
  };
  for (const Case& c : cases) {
    auto r = RunBuiltProgram(site, "faxgate-view", c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(site.Exists("out"));
  auto help = RunBuiltProgram(site, "faxgate-view", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: faxgate-view INPUT OUTDIR"), std::string::npos);
}

TEST(ViewTest, PictureBaseNames) {
  using faxgate::tools::PictureBaseName;
  EXPECT_EQ(PictureBaseName("in/FAX0001.DCX"), "FAX0001");
  EXPECT_EQ(PictureBaseName("CFAX/RECV12"), "RECV12");
  EXPECT_EQ(PictureBaseName("a.b/report.fax.tif"), "report.fax");
  EXPECT_EQ(PictureBaseName(".hidden"), ".hidden");
  EXPECT_EQ(PictureBaseName("dir/"), "dir");
}

}  // namespace
