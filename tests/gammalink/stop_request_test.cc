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
  const std::vector<ListItem> after = g.OutList();
  ExpectStoppedAfterFirstItem(r, ConsoleLine("MAILHUB", "End execution."), items, after);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0].status(), kStatusSubmitted) << after[0].notice_text();
  EXPECT_EQ(g.CallsOf("GCL.EXE").size(), 1u);
  EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
}

}  // namespace
}  // namespace faxgate::testing
