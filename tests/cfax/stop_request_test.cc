// The real mailhub-cfax told to stop (SIGTERM, as an administrator's kill)
// while it sends the first of several items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::ListItem;
using faxgate::testing::CfaxSite;
using faxgate::testing::ConsoleLine;
using faxgate::testing::ExpectStoppedAfterFirstItem;
using faxgate::testing::MakeItem;
using faxgate::testing::OutItem;
using faxgate::testing::PageBytes;
using faxgate::testing::RunResult;

TEST(StopRequestTest, SigtermFinishesTheItemOnHandAndLeavesTheRestAsTheyWere) {
  CfaxSite site;
  site.site().WriteFile("KVS/A.TXT", "a letter\r\n");
  site.ConverterPages("t", {PageBytes("bwb")});
  std::vector<ListItem> items;
  for (int16_t n = 1; n <= 3; ++n) {
    OutItem o;
    o.number = n;
    o.files = "A.TXT";
    items.push_back(MakeItem(o));
  }
  site.WriteOutList(items);
  // The first send is slow: the pass is told to stop during it, and must
  // wait for it and record its outcome.
  site.Script("CFAX/CFAXSEND.EXE",
              "P=CFAXSEND\n" + CfaxSite::StandInPrologue() +
                  "[ \"$n\" = 1 ] && { kill -TERM $PPID; sleep 0.3; }\nexit 0\n");
  RunResult r = site.Run("mailhub-cfax", {});
  const std::vector<ListItem> after = site.OutList();
  ExpectStoppedAfterFirstItem(r, ConsoleLine("MAILHUB", "End execution"));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].status(), faxgate::kStatusSent) << after[0].notice_text();
  EXPECT_EQ(after[1].bytes, items[1].bytes);
  EXPECT_EQ(after[2].bytes, items[2].bytes);
  EXPECT_EQ(site.Starts("CFAXSEND").size(), 1u);
  EXPECT_FALSE(site.site().Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
}

}  // namespace
