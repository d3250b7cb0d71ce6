// The real mailhub-gammalink told to stop (SIGTERM, as an administrator's
// kill) while it works on the first of several items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

TEST(StopRequestTest, SigtermFinishesTheItemOnHandAndLeavesTheRestAsTheyWere) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.Write("KVS/A.TXT", "a");
  const std::vector<ListItem> items = {GammaSite::FaxItem(1, "A.TXT"), GammaSite::FaxItem(2, "A.TXT"),
                                       GammaSite::FaxItem(3, "A.TXT")};
  g.WriteOutList(items);
  // The first job's interpreter is slow: the pass is told to stop while it
  // runs, and must wait for it and take its outcome.
  g.InstallStandIn("GCL.EXE", std::string("[ -f \"$B/SCRIPT1.CMD\" ] || { kill -TERM $PPID; sleep 0.3; }\n") +
                                  kGclBody);
  RunResult r = g.Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Stop requested: item 2 and the items after it are left "
                                              "as they were")),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 80), ConsoleLine("MAILHUB", "End execution."));
  EXPECT_EQ(g.CallsOf("GCL.EXE").size(), 1u);
  const std::vector<ListItem> after = g.OutList();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].status(), kStatusSubmitted) << after[0].notice_text();
  EXPECT_EQ(after[1].bytes, items[1].bytes);
  EXPECT_EQ(after[2].bytes, items[2].bytes);
  EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
}

}  // namespace
}  // namespace faxgate::testing
