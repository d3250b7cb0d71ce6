// mailhub-cfax stopped (killed) at the worst moments of its work with the
// board: the next run finishes what it left, losing nothing and sending
// again only what the board may have been sending when the run stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::ListItem;
using faxgate::testing::CfaxSite;
using faxgate::testing::Contains;
using faxgate::testing::Lines;
using faxgate::testing::MakeItem;
using faxgate::testing::OutItem;
using faxgate::testing::PageBytes;
using faxgate::testing::ReceiveRecord;
using faxgate::testing::RunResult;
using faxgate::testing::StoredCsid;

class StoppedPassTest : public ::testing::Test {
 protected:
  RunResult Mailhub() { return site_.Run("mailhub-cfax", {}); }
  // OUTLIST with one item whose letter converts to three lines.
  void QueueOneLetter() {
    site_.site().WriteFile("KVS/DOCS/0042.TXT", "Dear Jane,\r\n");
    site_.ConverterPages("t", {PageBytes(Lines(3, 'b'))});
    OutItem o;
    o.files = "DOCS\\0042.TXT";
    site_.WriteOutList({MakeItem(o)});
  }
  CfaxSite site_;
};

// Stopped while CFAXSEND was sending: the fax may have gone, and goes again;
// the administrator is told so.
TEST_F(StoppedPassTest, FaxTheBoardWasSendingGoesAgainAndIsNamed) {
  QueueOneLetter();
  site_.SetStatuses("CFAXSEND", "KILL\n0\n");
  EXPECT_NE(Mailhub().status, 0);
  ASSERT_EQ(site_.OutList()[0].status(), faxgate::kStatusPending);
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Contains(r.out, "Item 1 was being sent when the pass stopped: sent again, it may reach its recipient "
                              "twice"))
      << r.out;
  EXPECT_EQ(site_.OutList()[0].status(), faxgate::kStatusSent);
  EXPECT_EQ(site_.Starts("CFAXSEND").size(), 2u);
}

// Stopped while CONVERT worked on a copy: the attachment itself stays where
// the message names it, and the next run sends it.
TEST_F(StoppedPassTest, AttachmentOutlivesAStopDuringItsConversion) {
  QueueOneLetter();
  site_.SetStatuses("CONVERT", "KILL\n0\n");
  EXPECT_NE(Mailhub().status, 0);
  EXPECT_EQ(site_.site().ReadFile("KVS/DOCS/0042.TXT"), "Dear Jane,\r\n");
  ASSERT_EQ(Mailhub().status, 0);
  EXPECT_EQ(site_.OutList()[0].status(), faxgate::kStatusSent);
  EXPECT_EQ(site_.site().ReadFile("KVS/DOCS/0042.TXT"), "Dear Jane,\r\n");
}

// Stopped after the first of two received faxes was announced: the next
// run announces the second, and the first not again.
TEST_F(StoppedPassTest, ReceivedFaxAnnouncedBeforeTheStopIsNotAnnouncedAgain) {
  site_.InstallFlipsetStandIn();
  site_.WriteOutList({});
  for (const char* base : {"A", "B"}) site_.site().WriteFile(std::string("CFAX/") + base + ".001", PageBytes(Lines(2, 'b')));
  site_.site().WriteFile("CFAX/INCOMING.CFX",
                         ReceiveRecord(StoredCsid("1"), "A", 1) + ReceiveRecord(StoredCsid("2"), "B", 1));
  site_.SetStatuses("FLIPSET", "0\nKILL\n0\n");
  EXPECT_NE(Mailhub().status, 0);
  ASSERT_EQ(site_.InList().size(), 1u);
  ASSERT_EQ(Mailhub().status, 0);
  std::vector<ListItem> items = site_.InList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].file_list(), "INCOMING\\1.dcx");
  EXPECT_EQ(items[1].file_list(), "INCOMING\\2.dcx");
  EXPECT_TRUE(site_.site().Exists("KVS/INCOMING/1.DCX"));
  EXPECT_TRUE(site_.site().Exists("KVS/INCOMING/2.DCX"));
  EXPECT_FALSE(site_.site().Exists("CFAX/INCOMING.CFX"));
}

// Files of the gateway are never converted or sent, however the path
// reaches them.
TEST_F(StoppedPassTest, GatewayFilesAreRefusedAsAttachments) {
  std::vector<ListItem> items;
  int16_t n = 1;
  for (const char* files : {"TRANSITLIST\\OUTLIST", "..\\KVS\\setup\\ADM.WDP", "C:\\KVS\\LOG\\TRACE.LOG",
                            "TRANSITLIST.\\OUTLIST"}) {
    OutItem o;
    o.number = n++;
    o.files = files;
    items.push_back(MakeItem(o));
  }
  site_.WriteOutList(items);
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0);
  items = site_.OutList();
  ASSERT_EQ(items.size(), 4u);
  for (const ListItem& item : items) {
    EXPECT_EQ(item.status(), faxgate::kStatusRejected);
    EXPECT_EQ(item.notice_text(), "Incorrect file format converting " + item.file_list());
    EXPECT_TRUE(Contains(r.out, "Attachment " + item.file_list() + " is a file of the gateway: not sent")) << r.out;
  }
  EXPECT_TRUE(site_.Starts("CONVERT").empty());
  EXPECT_TRUE(site_.Starts("CFAXSEND").empty());
  EXPECT_FALSE(site_.site().Exists("CFAX/TMP~FILE.$$$"));
}

}  // namespace
