// A pass stopped (killed) at the worst moments of its work with the board:
// the next pass finishes what it left, and neither sends a fax again nor
// reports one lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gammalink/queue_record_format.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

using gammalink::QueueRecord;

// The pass is killed while the stand-in runs, once: when BOARD\KILL exists
// and the stand-in's own test (shell words) holds.
std::string KillOnce(const std::string& when) {
  return "if [ -f \"$B/KILL\" ] && " + when + "; then rm -f \"$B/KILL\"; kill -9 $PPID; sleep 1; fi\n";
}

std::string Bytes(const QueueRecord& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

ListItem Submitted(int16_t number) {
  ListItem item = GammaSite::FaxItem(number, "A.TXT");
  item.set_status(kStatusSubmitted);
  item.set_event_number(number);
  item.set_attempts_left(3);
  return item;
}

class StoppedPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_.WriteSetup(GammaSite::DefaultSetup());
    g_.Write("KVS/A.TXT", "A letter.\r\n");
  }
  GammaSite g_;
};

// GCL queued the job, then the pass was stopped before OUTLIST held the
// item as submitted: the next pass finds the job with the board.
TEST_F(StoppedPassTest, JobQueuedBeforeTheStopIsNotSubmittedAgain) {
  g_.WriteOutList({GammaSite::FaxItem(1, "A.TXT")});
  // The kill comes after the script was taken: the stand-in queues first.
  g_.InstallStandIn("GCL.EXE", "n=1\nwhile [ -f \"$B/SCRIPT$n.CMD\" ]; do n=$((n + 1)); done\n"
                               "cp \"$(host \"$1\")\" \"$B/SCRIPT$n.CMD\"\n" +
                                   KillOnce("true") + "exit 0\n");
  g_.Board("KILL", "");
  EXPECT_NE(g_.Mailhub().status, 0);
  ASSERT_EQ(g_.OutList()[0].status(), kStatusPending);
  QueueRecord pending;
  pending.set_user("PALLEX");
  pending.set_notify_number(1);
  g_.Board("Q1.GFQ", Bytes(pending));

  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(g_.CallsOf("GCL.EXE").size(), 1u);
  const ListItem item = g_.OutList()[0];
  EXPECT_EQ(item.status(), kStatusSubmitted);
  EXPECT_EQ(item.event_number(), 1);
  EXPECT_TRUE(Contains(item.notice_text(), "Waiting in queue as event 1")) << item.notice_text();
  EXPECT_TRUE(Contains(r.out, "Item 1: the stopped pass had submitted it as event 1")) << r.out;
}

// The stop came before GCL ran: the job is not with the board, and the next
// pass submits it (once).
TEST_F(StoppedPassTest, JobNeverQueuedIsSubmittedByTheNextPass) {
  g_.WriteOutList({GammaSite::FaxItem(1, "A.TXT")});
  g_.InstallStandIn("GCL.EXE", KillOnce("true") + kGclBody);
  g_.Board("KILL", "");
  EXPECT_NE(g_.Mailhub().status, 0);
  ASSERT_EQ(g_.Mailhub().status, 0);
  EXPECT_EQ(g_.CallsOf("GCL.EXE").size(), 2u);
  EXPECT_EQ(g_.OutList()[0].status(), kStatusSubmitted);
}

// The Sent flush took the job's record out of the board, then the pass was
// stopped: the record is kept and read by the next pass.
TEST_F(StoppedPassTest, SentRecordPurgedBeforeTheStopStillConfirmsTheFax) {
  g_.WriteOutList({Submitted(1), Submitted(2)});
  QueueRecord done;
  done.set_user("PALLEX");
  done.set_notify_number(1);
  done.set_remote_csid("REMOTE ONE");
  done.set_pages_sent(2);
  QueueRecord failed = done;
  failed.set_notify_number(2);
  failed.set_result_code(3931);
  g_.Board("Q3.GFQ", Bytes(done) + Bytes(failed));
  g_.Board("Q1.GFQ", "");
  // Killed at the Control Done flush, after the Sent queue was purged.
  g_.InstallStandIn("GFQFLUSH.EXE", "eval q=\\${$(($# - 1))}\n" + KillOnce("[ \"$q\" = 6 ]") + kGfqflushBody);
  g_.Board("KILL", "");
  EXPECT_NE(g_.Mailhub().status, 0);
  ASSERT_FALSE(g_.Exists("BOARD/Q3.GFQ"));

  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].status(), kStatusSent);
  EXPECT_TRUE(Contains(items[0].notice_text(), "Confirmed to CSID REMOTE ONE")) << items[0].notice_text();
  // The failed attempt counts once, and the fax goes again.
  EXPECT_EQ(items[1].status(), kStatusSubmitted);
  EXPECT_EQ(items[1].attempts_left(), 2);
  EXPECT_EQ(g_.CallsOf("GCL.EXE").size(), 1u);
  // Once the lists hold it all, nothing of the stopped pass is left.
  EXPECT_FALSE(g_.Exists("KVS/FAXPASS.JNL"));
  EXPECT_FALSE(g_.Exists("KVS/SENT.001"));
}

// The Received flush took the fax out of the board, then the pass was
// stopped: the next pass announces it, once.
TEST_F(StoppedPassTest, ReceivedFaxFlushedBeforeTheStopIsAnnouncedOnce) {
  g_.WriteOutList({});
  g_.WriteListFile("KVS/TRANSITLIST/INLIST", {});
  QueueRecord received;
  received.set_user("PALLEX");
  received.set_received_file("C:\\GAMMA\\RECV\\A007P001.TIF");
  received.set_pages_received(1);
  g_.Write("GAMMA/RECV/A007P001.TIF", "fax 7 page 1");
  g_.Board("Q2.GFQ", Bytes(received));
  // Killed once the copy is made and the board's queue purged.
  g_.InstallStandIn("GFQFLUSH.EXE", "eval out=\\${$#}\nn=$(($# - 1)); eval q=\\${$n}\no=$(host \"$out\")\n"
                                    "if [ -f \"$B/Q$q.GFQ\" ]; then cp \"$B/Q$q.GFQ\" \"$o\"; "
                                    "[ \"$1\" = \"-p1\" ] && rm -f \"$B/Q$q.GFQ\"; else : > \"$o\"; fi\n" +
                                        KillOnce("[ \"$q\" = 2 ]") + "exit 0\n");
  g_.Board("KILL", "");
  EXPECT_NE(g_.Mailhub({"/t"}).status, 0);
  ASSERT_FALSE(g_.Exists("BOARD/Q2.GFQ"));
  for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(g_.Mailhub({"/t"}).status, 0);
  std::vector<ListItem> items = g_.InList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].file_list(), "INCOMING\\12.DCX");
  EXPECT_EQ(g_.Read("KVS/INCOMING/12.DCX"), "fax 7 page 1");
}

// Files of the gateway are never sent, however the path reaches them.
TEST_F(StoppedPassTest, GatewayFilesAreRefusedAsAttachments) {
  g_.WriteOutList({GammaSite::FaxItem(1, "TRANSITLIST\\OUTLIST"), GammaSite::FaxItem(2, "..\\KVS\\setup\\ADM.WDP"),
                   GammaSite::FaxItem(3, "C:\\KVS\\LOG\\TRACE.LOG"), GammaSite::FaxItem(4, "TRANSITLIST.\\OUTLIST")});
  const std::string lists = g_.Read("KVS/TRANSITLIST/OUTLIST");
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  std::vector<ListItem> items = g_.OutList();
  ASSERT_EQ(items.size(), 4u);
  for (const ListItem& item : items) {
    EXPECT_EQ(item.status(), kStatusRejected);
    EXPECT_TRUE(Contains(item.notice_text(), "Attached file conversion error -1")) << item.notice_text();
    EXPECT_TRUE(Contains(r.out, "Attachment " + item.file_list() + " is a file of the gateway: not sent")) << r.out;
  }
  EXPECT_TRUE(g_.CallsOf("GCL.EXE").empty());
  EXPECT_TRUE(g_.CallsOf("FAXC.EXE").empty());
}

}  // namespace
}  // namespace faxgate::testing
