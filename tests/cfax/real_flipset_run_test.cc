// Whole runs of mailhub-cfax with the real flipset installed as
// \KVS\FLIPSET.EXE: received sets joined into DCX files, and DCX
// attachments turned into the pages that are sent.
#include <gtest/gtest.h>

#include <span>

#include "flipset/dcx_format.h"
#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::ListItem;
using faxgate::testing::CfaxSite;
using faxgate::testing::Lines;
using faxgate::testing::MakeItem;
using faxgate::testing::OutItem;
using faxgate::testing::PageBytes;
using faxgate::testing::ReadPage;
using faxgate::testing::ReceiveRecord;
using faxgate::testing::RunResult;
using faxgate::testing::StoredCsid;

// Pages of a DCX file's table; -1 when it is none.
int DcxPages(const std::string& bytes) {
  // DecodeDcxTable is handed exactly kDcxHeadSize bytes, so a shorter file must be turned away
  // before the span is made, or it would reach past the end of the string.
  if (bytes.size() < flipset::kDcxHeadSize) return -1;
  flipset::DcxTable table{};
  flipset::DecodeDcxTable(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     flipset::kDcxHeadSize),
      &table);
  if (!flipset::DcxHasMagic(table)) return -1;
  return flipset::DcxPageCount(table);
}

// Each test starts with flipset linked into the site and an empty OUTLIST, so a pass has nothing
// to send until a test queues an item.
class RealFlipsetRunTest : public ::testing::Test {
 protected:
  RealFlipsetRunTest() {
    // create_symlink throws when the path exists, so nothing else may have put a FLIPSET.EXE there
    // before.
    std::filesystem::create_symlink(std::string(FAXGATE_BIN_DIR) + "/flipset",
                                    site_.site().Host("KVS/FLIPSET.EXE"));
    site_.WriteOutList({});
  }
  // Changes the settings in memory and then writes them out, so it has to come before the pass is
  // run.
  void Route(const std::string& to) {
    site_.config().admin.incoming_fax_to = to;
    site_.config().admin.printer_driver = "HPLJ";
    site_.WriteSetup();
  }
  CfaxSite site_;
};

TEST_F(RealFlipsetRunTest, ReceivedSetBecomesOneDcxAndIsQueued) {
  Route("Both");
  std::vector<std::string> pages;
  // The pages have 10, 20 and 30 lines, so no two are alike and a swapped pair would fail the byte
  // comparison below.
  for (int i = 1; i <= 3; ++i) {
    pages.push_back(PageBytes(Lines(static_cast<size_t>(10 * i), 'b')));
    site_.site().WriteFile("CFAX/RX.00" + std::to_string(i), pages.back());
  }
  site_.site().WriteFile("CFAX/INCOMING.CFX", ReceiveRecord(StoredCsid("0041 1"), "RX", 3));
  RunResult r = site_.Run("mailhub-cfax", {});
  ASSERT_EQ(r.status, 0) << r.err;
  // The DCX is alone here because with "Both" the page files end up in OUTTRAY, under the number
  // of the DCX.
  EXPECT_EQ(site_.Files("KVS/INCOMING"), std::vector<std::string>{"1.DCX"});
  EXPECT_EQ(DcxPages(site_.site().ReadFile("KVS/INCOMING/1.DCX")), 3);
  ASSERT_EQ(site_.Files("KVS/OUTTRAY"), (std::vector<std::string>{"1.001", "1.002", "1.003"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(site_.site().ReadFile("KVS/OUTTRAY/1.00" + std::to_string(i + 1)), pages[i]);
  }
  std::vector<ListItem> items = site_.InList();
  ASSERT_EQ(items.size(), 1u);
  // The list entry has the extension in small letters, while the file on disk is 1.DCX.
  EXPECT_EQ(items[0].file_list(), "INCOMING\\1.dcx");
  // The blank in the stored "0041 1" is gone from the notice, which reads 00411.
  EXPECT_EQ(items[0].notice_text(), "Fax mail  3 pages received from 00411\n");
}

TEST_F(RealFlipsetRunTest, DamagedPageEndsTheDcxShortAndThePagesStay) {
  // flipset ends a set at a page it cannot read and still reports success.
  Route("Administrator");
  site_.site().WriteFile("CFAX/RX.001", PageBytes(Lines(4, 'b')));
  site_.site().WriteFile("CFAX/RX.002", "not a page file");
  site_.site().WriteFile("CFAX/RX.003", PageBytes(Lines(6, 'b')));
  site_.site().WriteFile("CFAX/INCOMING.CFX", ReceiveRecord(StoredCsid("7"), "RX", 3));
  RunResult r = site_.Run("mailhub-cfax", {});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only RX.001 gets in: page 3 is good, but it comes after the damaged page 2.
  EXPECT_EQ(DcxPages(site_.site().ReadFile("KVS/INCOMING/1.DCX")), 1);
  // A DCX with fewer pages than the record's 3 must not replace the set, so all three page files
  // stay beside it under its number.
  EXPECT_EQ(site_.Files("KVS/INCOMING"),
            (std::vector<std::string>{"1.001", "1.002", "1.003", "1.DCX"}));
  EXPECT_EQ(site_.site().ReadFile("KVS/INCOMING/1.002"), "not a page file");
  // The item names the first page file and not the short DCX, so its reader is led to the whole
  // set.
  EXPECT_EQ(site_.InList()[0].file_list(), "INCOMING\\1.001");
}

TEST_F(RealFlipsetRunTest, DcxAttachmentIsSentAtItsOwnLength) {
  // A DCX made by flipset from standard pages holds every line twice, at
  // 196 lines per inch; sent, its pages are fine pages of that many lines.
  site_.site().WriteFile("KVS/SRC/P.001", PageBytes(Lines(30, 'b')));
  // The white lines at the end let the checks below tell the line count from the count of black
  // lines.
  site_.site().WriteFile("KVS/SRC/P.002", PageBytes(Lines(20, 'b') + Lines(5, 'W')));
  site_.site().MakeDir("KVS/DOCS");
  // flipset gets the set's name without an extension and finds P.001 and P.002 by itself.
  RunResult made = site_.Run("flipset", {"SRC\\P", "DOCS\\9.DCX"});
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(DcxPages(site_.site().ReadFile("KVS/DOCS/9.DCX")), 2);
  OutItem o;
  o.files = "DOCS\\9.DCX";
  site_.WriteOutList({MakeItem(o)});
  RunResult r = site_.Run("mailhub-cfax", {});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(site_.Files("CFAX/SENT1"), (std::vector<std::string>{"9.001", "9.002"}));
  faxgate::testing::PageRead first = ReadPage("CFAX/SENT1/9.001");
  faxgate::testing::PageRead second = ReadPage("CFAX/SENT1/9.002");
  EXPECT_EQ(first.resolution, 2);
  // 30 lines, each held twice, make 60, and all of them are black.
  EXPECT_EQ(first.lines, 60);
  EXPECT_EQ(first.black, 60);
  EXPECT_EQ(second.resolution, 2);
  // 20 black and 5 white lines make 25, doubled to 50; only the 20 black ones count below, giving
  // 40.
  EXPECT_EQ(second.lines, 50);
  EXPECT_EQ(second.black, 40);
  ListItem item = site_.OutList()[0];
  EXPECT_EQ(item.status(), faxgate::kStatusSent);
  EXPECT_NE(item.notice_text().find("2 pages sent"), std::string::npos) << item.notice_text();
  // Sending works from pages made out of the DCX, and the attachment itself must still be there
  // afterwards.
  EXPECT_TRUE(site_.site().Exists("KVS/DOCS/9.DCX"));
}

}  // namespace
