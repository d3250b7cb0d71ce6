// The real mailhub-gammalink told to stop (SIGTERM, as an administrator's
// kill) while it works on the first of several items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gammalink/queue_record_format.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

TEST(StopRequestTest, SigtermFinishesTheItemOnHandAndSendsNoMore) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.Write("KVS/A.TXT", "a");
  // Item 3 was submitted in an earlier pass; the board has sent it.
  ListItem submitted = GammaSite::FaxItem(3, "A.TXT");
  submitted.set_status(kStatusSubmitted);
  submitted.set_event_number(17);
  gammalink::QueueRecord done;
  done.set_user("PALLEX");
  done.set_notify_number(17);
  done.set_remote_csid("  +1 555 0100");
  done.set_result_code(0);
  g.Board("Q3.GFQ", std::string(reinterpret_cast<const char*>(done.bytes.data()), done.bytes.size()));
  const std::vector<ListItem> items = {GammaSite::FaxItem(1, "A.TXT"), GammaSite::FaxItem(2, "A.TXT"),
                                       submitted, GammaSite::FaxItem(4, "A.TXT")};
  g.WriteOutList(items);
  // The first job's interpreter is slow: the pass is told to stop while it
  // runs, and must wait for it and take its outcome.
  g.InstallStandIn("GCL.EXE", std::string("[ -f \"$B/SCRIPT1.CMD\" ] || { kill -TERM $PPID; sleep 0.3; }\n") +
                                  kGclBody);
  RunResult r = g.Mailhub();
  ExpectStoppedAfterFirstItem(r, ConsoleLine("MAILHUB", "End execution."));
  EXPECT_EQ(g.CallsOf("GCL.EXE").size(), 1u);
  const std::vector<ListItem> after = g.OutList();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0].status(), kStatusSubmitted) << after[0].notice_text();
  EXPECT_EQ(after[1].bytes, items[1].bytes);
  EXPECT_EQ(after[3].bytes, items[3].bytes);
  // The board no longer holds item 3's outcome: it is written all the same.
  EXPECT_EQ(after[2].status(), kStatusSent) << after[2].notice_text();
  EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
}

}  // namespace
}  // namespace faxgate::testing
