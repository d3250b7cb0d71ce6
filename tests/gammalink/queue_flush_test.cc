// Queue flushes and status checks of submitted faxes in whole passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gammalink/queue_record_format.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

using gammalink::QueueRecord;
using Words = std::vector<std::string>;

// The exact end of the notice for a job found in neither queue copy; the leading bar is part of
// the notice text.
constexpr const char kContact[] = "|Please contact your Communications Administrator.";

// Builds a queue file by putting the raw records end to end, with no header or separator; an empty
// list gives an empty string. The size is passed to append because a record holds zero bytes, at
// which a plain C string would end.
std::string Queue(const std::vector<QueueRecord>& records) {
  std::string bytes;
  for (const QueueRecord& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  return bytes;
}

// A record matches a submitted item by user and event number together, so tests change one of them
// to make it miss. The retry count is left unset here, which makes the pass work out the attempts
// from the item instead of taking the 2 set below.
QueueRecord JobRecord(int16_t event, uint16_t result, const std::string& user = "PALLEX") {
  QueueRecord r;
  r.set_user(user);
  r.set_notify_number(event);
  r.set_job_file("C:\\KVS\\OUTGOING\\WP000001.LST");
  // The two leading blanks are kept in the notice and on the console, so the expected texts have
  // three blanks after "CSID".
  r.set_remote_csid("  +1 555 0100");
  r.set_pages_sent(3);
  r.set_attempts_made(2);
  r.set_duration(95);
  r.set_result_code(result);
  return r;
}

// Uses the item number as the event number too. The notice always says event 17, so call it with
// 17; "on earlier" stands where a date would be, which shows whether a pass rewrote the notice.
ListItem SubmittedItem(int16_t number, int16_t attempts_left) {
  ListItem item = GammaSite::FaxItem(number, "A.TXT", "P0");
  item.set_status(kStatusSubmitted);
  item.set_event_number(number);
  item.set_attempts_left(attempts_left);
  item.set_text(kNoticeTextField, "Submitted to fax process as event 17 on earlier");
  return item;
}

// Runs a pass in g over the submitted item of event 17; the item must come
// back byte for byte as it was.
RunResult PassKeepingItemSubmitted(GammaSite& g, const std::string& label) {
  const ListItem submitted = SubmittedItem(17, 3);
  g.WriteOutList({submitted});
  RunResult r = g.Mailhub();
  // EXPECT rather than ASSERT, here and below: ASSERT returns without a value and does not compile
  // in a function that returns one.
  EXPECT_EQ(r.status, 0) << label;
  std::vector<ListItem> items = g.OutList();
  EXPECT_EQ(items.size(), 1u) << label;
  if (!items.empty()) {
    // Comparing the bytes also catches a changed due time, attempt count or notice, which a look
    // at the status would miss.
    EXPECT_EQ(items[0].bytes, submitted.bytes) << label;
  }
  return r;
}

// The notice's text after the date it names.
std::string AfterDate(const std::string& notice, const std::string& head, const std::string& tail_start) {
  // The date varies with the run, so it is skipped: the head must open the notice, and the result
  // begins with the first tail_start after it, tail_start included. "Last attempt on <date>
  // failed. | Reason" with the tail " failed." gives " failed. | Reason". A mismatch returns the
  // whole notice behind a marker, so that the failing comparison shows it.
  if (notice.rfind(head, 0) != 0) return "no head: " + notice;
  size_t at = notice.find(tail_start, head.size());
  return at == std::string::npos ? "no tail: " + notice : notice.substr(at);
}

// A test fills the board's queues (Q1 is copied to PEND.GFQ, Q2 to RECV.GFQ, Q3 to SENT.GFQ),
// writes OUTLIST, runs a pass and then checks the item, the console, the program calls and the
// files left. Files such as Q3.RC or Q3.NOFILE make a flush fail. Tests that loop over cases build
// a GammaSite for each case, so that nothing carries over.
class QueueFlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_.WriteSetup(GammaSite::DefaultSetup());
    g_.Write("KVS/A.TXT", "attachment a\n");
    // The job's files from its submission.
    g_.Write("KVS/OUTGOING/WP000001.LST", "C:\\KVS\\OUTGOING\\F001P001.TIF              \r\n");
    g_.Write("KVS/OUTGOING/F001P001.TIF", "page");
    // The page list above names only F001P001.TIF; this second page shows that cleaning up a job
    // also takes pages the list does not name.
    g_.Write("KVS/OUTGOING/F001P002.TIF", "page");
  }
  // With an empty list a default item is returned, so the caller's checks fail in the ordinary way
  // instead of reading past the end.
  ListItem Only() {
    std::vector<ListItem> items = g_.OutList();
    EXPECT_EQ(items.size(), 1u);
    return items.empty() ? ListItem() : items[0];
  }
  GammaSite g_;
};

TEST_F(QueueFlushTest, FourFlushesInOrderAfterStaleCopiesAreDeleted) {
  g_.Write("KVS/SENT.GFQ", Queue({JobRecord(17, 0)}));  // an earlier pass's copy
  // The Sent flush gives no copy, so the stale record is the only one that could confirm event 17.
  // If it survived, the item would wrongly turn to sent.
  g_.Board("Q3.NOFILE", "");
  g_.WriteOutList({SubmittedItem(17, 3)});
  RunResult r = g_.Mailhub({"/d"});
  ASSERT_EQ(r.status, 0);
  // Comparing the whole list fixes the order as well as the arguments. -p1 purges what is copied,
  // and Pend goes without it because its jobs are still waiting. Pend comes before Sent so that a
  // job finishing between the two flushes is in at least one copy; the other way round it could be
  // in neither and pass for deleted.
  EXPECT_EQ(g_.CallsOf("GFQFLUSH.EXE"),
            (std::vector<Words>{{"GFQFLUSH.EXE", "-u\"PALLEX\"", "1", "PEND.GFQ"},
                                {"GFQFLUSH.EXE", "-p1", "-u\"PALLEX\"", "3", "SENT.GFQ"},
                                {"GFQFLUSH.EXE", "-p1", "-u\"PALLEX\"", "6", "CPST.GFQ"},
                                {"GFQFLUSH.EXE", "-p1", "2", "RECV.GFQ"}}));
  EXPECT_NE(r.out.find("Pend queue flushed -- return status 0\n"), std::string::npos);
  EXPECT_NE(r.out.find("Receive queue flushed -- return status 0\n"), std::string::npos);
  // The stale record is not taken for this pass's: the job stays submitted.
  EXPECT_FALSE(g_.Exists("KVS/SENT.GFQ"));
  ListItem item = Only();
  EXPECT_EQ(item.status(), kStatusSubmitted);
  EXPECT_EQ(item.notice_text(), "Submitted to fax process as event 17 on earlier");
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/WP000001.LST"));
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Event 17 kept as submitted: the Sent queue flush failed")),
            std::string::npos)
      << r.out;

  // With /s the Received flush takes only the gateway's user.
  g_.ClearCalls();
  g_.Mailhub({"/s"});
  auto calls = g_.CallsOf("GFQFLUSH.EXE");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3], (Words{"GFQFLUSH.EXE", "-p1", "-u\"PALLEX\"", "2", "RECV.GFQ"}));
}

TEST_F(QueueFlushTest, ConfirmedJobIsSentAndItsFilesDeleted) {
  g_.Board("Q3.GFQ", Queue({JobRecord(17, 0)}));
  g_.WriteOutList({SubmittedItem(17, 3)});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  ListItem item = Only();
  EXPECT_EQ(item.status(), kStatusSent);
  // Success clears the attempts that were left, here from 3 to 0, so nothing remains to be tried.
  EXPECT_EQ(item.attempts_left(), 0);
  // Three attempts allowed, three left: the gateway's own count is 1.
  EXPECT_EQ(AfterDate(item.notice_text(), "Confirmed to CSID   +1 555 0100 on ", " |"),
            " |  3 items sent after 1 attempts in 95 seconds.");
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB",
                                   "Confirmed from JSMITH (John Smith) to Jane Roe at 01 234 56 78.      "
                                   "                          \n  [CSID   +1 555 0100, 3 items sent after 1 "
                                   "attempts in 95 seconds]\n")),
            std::string::npos)
      << r.out;
  for (const char* f : {"WP000001.LST", "F001P001.TIF", "F001P002.TIF"}) {
    EXPECT_FALSE(g_.Exists(std::string("KVS/OUTGOING/") + f)) << f;
  }
  // The trace log has CR LF where the notice has a bar: " |  3 items" in the notice is " \r\n  3
  // items" here.
  std::string trace = g_.Read("KVS/LOG/TRACE.LOG");
  EXPECT_NE(trace.find(" \r\n  3 items sent after 1 attempts in 95 seconds.\r\n"), std::string::npos) << trace;
  // The Sent queue was purged as it was copied.
  EXPECT_FALSE(g_.Exists("BOARD/Q3.GFQ"));
}

TEST_F(QueueFlushTest, SubmittedInOnePassConfirmedInTheNext) {
  // A fresh site rather than the fixture's, whose OUTGOING already holds WP000001.LST and
  // F001P001.TIF: here the files can only come from the submission.
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.Write("KVS/A.TXT", "attachment a\n");
  g.Write("KVS/B.PS", "ps");
  g.Board("B.PS.PAGES", "2");
  // Written empty so that the last check can show that confirming a fax adds nothing to INLIST.
  g.WriteListFile("KVS/TRANSITLIST/INLIST", {});
  g.WriteOutList({GammaSite::FaxItem(21, "A.TXT,B.PS", "")});
  ASSERT_EQ(g.Mailhub().status, 0);
  ListItem submitted = g.OutList()[0];
  ASSERT_EQ(submitted.status(), kStatusSubmitted);
  // The event number is the item's own number, which is how the Sent record built below finds this
  // item.
  ASSERT_EQ(submitted.event_number(), 21);
  // The cover and A.TXT make one page each and B.PS makes two, four in all, the count the Sent
  // record reports later.
  for (const char* f : {"WP000001.LST", "F001P001.TIF", "F002P001.TIF", "F003P001.TIF", "F003P002.TIF"}) {
    EXPECT_TRUE(g.Exists(std::string("KVS/OUTGOING/") + f)) << f;
  }
  EXPECT_TRUE(g.Exists("KVS/COVER.DOC"));

  // The board sent it: its Sent record names the job's page list.
  QueueRecord sent = JobRecord(21, 0);
  sent.set_pages_sent(4);
  sent.set_remote_csid("+1 555 0199");
  g.Board("Q3.GFQ", Queue({sent}));
  g.ClearCalls();
  RunResult r = g.Mailhub();
  ASSERT_EQ(r.status, 0);
  ListItem done = g.OutList()[0];
  EXPECT_EQ(done.status(), kStatusSent);
  EXPECT_EQ(done.attempts_left(), 0);
  EXPECT_EQ(done.event_number(), 21);
  EXPECT_EQ(AfterDate(done.notice_text(), "Confirmed to CSID +1 555 0199 on ", " |"),
            " |  4 items sent after 1 attempts in 95 seconds.");
  // The calls were cleared after the first pass, so an empty list means the confirmed fax was not
  // submitted a second time.
  EXPECT_TRUE(g.CallsOf("GCL.EXE").empty());
  for (const char* f : {"WP000001.LST", "F001P001.TIF", "F002P001.TIF", "F003P001.TIF", "F003P002.TIF"}) {
    EXPECT_FALSE(g.Exists(std::string("KVS/OUTGOING/") + f)) << f;
  }
  EXPECT_TRUE(g.InList().empty());
}

TEST_F(QueueFlushTest, AttemptsCountedByTheBoardOrTheGateway) {
  struct Case {
    uint16_t retry;
    const char* max;
    int16_t left;
    const char* attempts;
  };
  // With a retry count of 0 the gateway counts for itself, as allowed - left + 1: 5 - 4 + 1 = 2
  // and 3 - 1 + 1 = 3. In the middle case the retry count is 4, so the board's 2 attempts are
  // used, where the gateway's sum would give 5 - 1 + 1 = 5.
  for (const Case& c : {Case{0, "5", 4, "after 2 attempts"}, Case{4, "5", 1, "after 2 attempts"},
                        Case{0, "3", 1, "after 3 attempts"}}) {
    GammaSite g;
    tools::SetupConfig setup = GammaSite::DefaultSetup();
    setup.services[0].max_attempts = c.max;
    g.WriteSetup(setup);
    QueueRecord rec = JobRecord(17, 0);
    rec.set_retry_count(c.retry);
    g.Board("Q3.GFQ", Queue({rec}));
    g.WriteOutList({SubmittedItem(17, c.left)});
    ASSERT_EQ(g.Mailhub().status, 0);
    EXPECT_NE(g.OutList()[0].notice_text().find(c.attempts), std::string::npos) << g.OutList()[0].notice_text();
  }
}

TEST_F(QueueFlushTest, FailedAttemptIsTriedAgainInTheSamePass) {
  g_.Board("Q3.GFQ", Queue({JobRecord(17, 3912)}));
  g_.WriteOutList({SubmittedItem(17, 3)});
  // Taken before the pass so that the new due time can be bracketed: it must be the moment of the
  // retry, not a later slot.
  std::time_t before = std::time(nullptr);
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  ListItem item = Only();
  EXPECT_EQ(item.status(), kStatusSubmitted);
  EXPECT_EQ(item.attempts_left(), 2);
  EXPECT_GE(item.due_time(), before);
  EXPECT_LE(item.due_time(), std::time(nullptr));
  EXPECT_EQ(g_.CallsOf("GCL.EXE").size(), 1u);
  // The new submission overwrites the notice, so the reason for the failure is found only on the
  // console and in the trace log, both checked below.
  EXPECT_EQ(item.notice_text().rfind("Submitted to fax process as event 17 on ", 0), 0u);
  const std::string reason = "Error 3912 - No answer,busy or incorrect phone number";
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Error in fax from JSMITH (John Smith) to Jane Roe at 01 234 56 "
                                              "78.\n   Reason: " + reason + ".\n")),
            std::string::npos)
      << r.out;
  std::string trace = g_.Read("KVS/LOG/TRACE.LOG");
  EXPECT_NE(trace.find(" failed. \r\n Reason: " + reason + ".\r\n"), std::string::npos) << trace;
  // The old job's files went, the new job has its own.
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F001P002.TIF"));
  // The new job reuses the old job's names, so the content tells them apart: "page" was the old
  // one. The old files must therefore go before the new job is written, or the cleanup would
  // delete the new job's pages.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F001P001.TIF"), "attachment a\n");
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/WP000001.LST"));
}

TEST_F(QueueFlushTest, LastAttemptRejectedWithTheReason) {
  g_.Board("Q3.GFQ", Queue({JobRecord(17, 3220)}));
  // One attempt left, so this failure brings the count to 0 and the item is rejected instead of
  // submitted again.
  g_.WriteOutList({SubmittedItem(17, 1)});
  ASSERT_EQ(g_.Mailhub().status, 0);
  ListItem item = Only();
  EXPECT_EQ(item.status(), kStatusRejected);
  EXPECT_EQ(item.attempts_left(), 0);
  EXPECT_EQ(AfterDate(item.notice_text(), "Last attempt on ", " failed."),
            " failed. | Reason: Error 3220 - Remote fax not Group III.");
  EXPECT_TRUE(g_.CallsOf("GCL.EXE").empty());
}

TEST_F(QueueFlushTest, JobInNeitherQueueWasDeletedByTheAdministrator) {
  // Each record misses by one key: event 18 instead of 17, then the user in lower case, then
  // another user. The user is thus compared with regard to case. Both flushes succeed, which is
  // what allows the pass to conclude that the job is gone.
  g_.Board("Q1.GFQ", Queue({JobRecord(18, 0)}));
  g_.Board("Q3.GFQ", Queue({JobRecord(17, 0, "pallex"), JobRecord(17, 0, "OTHER")}));
  g_.WriteOutList({SubmittedItem(17, 3)});
  ASSERT_EQ(g_.Mailhub().status, 0);
  ListItem item = Only();
  EXPECT_EQ(item.status(), kStatusRejected);
  EXPECT_EQ(item.attempts_left(), 0);
  EXPECT_EQ(item.notice_text(), std::string("Submitted fax was deleted by administrator") + kContact);
  EXPECT_NE(g_.Read("KVS/LOG/TRACE.LOG").find("\r\n Submitted fax was deleted by administrator\r\n"),
            std::string::npos);
  // A job's files are found through the path in its record; with no matching record they stay.
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/WP000001.LST"));
}

TEST_F(QueueFlushTest, JobWaitingInPendingStaysSubmitted) {
  // In the Pending queue a nonzero result code is only reported as a status: it costs no attempt
  // and does not trigger a new submission.
  QueueRecord pending = JobRecord(17, 3931);
  // The job comes second, so the search has to go on past a record of another event.
  g_.Board("Q1.GFQ", Queue({JobRecord(16, 0), pending}));
  g_.WriteOutList({SubmittedItem(17, 3)});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  ListItem item = Only();
  EXPECT_EQ(item.status(), kStatusSubmitted);
  EXPECT_EQ(item.attempts_left(), 3);
  EXPECT_EQ(AfterDate(item.notice_text(), "Waiting in queue as event 17 on ", " - status"), " - status 3931.");
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB",
                                   "Waiting in queue from JSMITH (John Smith) to Jane Roe at 01 234 56 78 - "
                                   "status 3931.\n")),
            std::string::npos);
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/WP000001.LST"));
  // Waiting is reported in the notice and on the console only; the trace log is not even created.
  EXPECT_FALSE(g_.Exists("KVS/LOG/TRACE.LOG"));
  // The Pending queue is copied, not purged.
  EXPECT_TRUE(g_.Exists("BOARD/Q1.GFQ"));
}

TEST_F(QueueFlushTest, SentCopyWinsOverPendingAndOverAFailedPendingFlush) {
  g_.Board("Q1.GFQ", Queue({JobRecord(17, 3931)}));
  // The failed Pend flush does not matter once the Sent copy holds the job, since that record
  // settles the outcome.
  g_.Board("Q1.RC", "2");
  g_.Board("Q3.GFQ", Queue({JobRecord(17, 0)}));
  g_.WriteOutList({SubmittedItem(17, 3)});
  ASSERT_EQ(g_.Mailhub().status, 0);
  EXPECT_EQ(Only().status(), kStatusSent);
}

TEST_F(QueueFlushTest, JobMissingAfterAFailedFlushStaysSubmitted) {
  struct Case {
    const char* control;
    const char* which;
  };
  // A job missing from the copies counts as deleted only if both flushes worked. Each case breaks
  // that in its own way: a bad return status or no copy for Pend, a bad status for Sent.
  for (const Case& c : {Case{"Q1.RC", "Pend"}, Case{"Q1.NOFILE", "Pend"}, Case{"Q3.RC", "Sent"}}) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    g.Board(c.control, "1");
    // The first case fails both flushes, to check the message that names the two queues; its own
    // "which" is therefore replaced below.
    if (std::string(c.control) == "Q1.RC") g.Board("Q3.NOFILE", "");
    RunResult r = PassKeepingItemSubmitted(g, c.control);
    std::string which = std::string(c.control) == "Q1.RC" ? "Pend and Sent" : c.which;
    EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Event 17 kept as submitted: the " + which + " queue flush failed")),
              std::string::npos)
        << c.control << r.out;
  }
}

TEST_F(QueueFlushTest, StaleCopyThatCannotBeDeletedIsNeitherFlushedNorRead) {
  // A directory of the copy's name stands for an old copy that cannot be
  // deleted.
  struct Case {
    const char* copy;
    const char* queue;  // the board's queue holding the job
    const char* which;
    Words skipped;      // the flush not run
  };
  const Case cases[] = {
      {"SENT.GFQ", "Q3.GFQ", "Sent", {"GFQFLUSH.EXE", "-p1", "-u\"PALLEX\"", "3", "SENT.GFQ"}},
      {"PEND.GFQ", "Q1.GFQ", "Pend", {"GFQFLUSH.EXE", "-u\"PALLEX\"", "1", "PEND.GFQ"}},
  };
  for (const Case& c : cases) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    g.site().MakeDir(std::string("KVS/") + c.copy);
    // Result 0 in the Sent queue would confirm the fax if it were read, so an unchanged item
    // proves that the queue was left alone.
    g.Board(c.queue, Queue({JobRecord(17, 0)}));
    RunResult r = PassKeepingItemSubmitted(g, c.copy);
    // The board keeps the job's record for a later pass.
    EXPECT_TRUE(g.Exists(std::string("BOARD/") + c.queue)) << c.copy;
    auto calls = g.CallsOf("GFQFLUSH.EXE");
    // Only the flush whose old copy is stuck is left out; the other three still run.
    EXPECT_EQ(calls.size(), 3u) << c.copy;
    EXPECT_EQ(std::find(calls.begin(), calls.end(), c.skipped), calls.end()) << c.copy;
    for (const std::string& line :
         {std::string("QFLUSH/GCLLOG deletion error - possible sync problems!!\n"),
          std::string(c.copy) + " of an earlier pass cannot be deleted: the " + c.which +
              " queue is neither flushed nor read in this pass",
          "Event 17 kept as submitted: the " + std::string(c.which) + " queue flush failed"}) {
      EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", line)), std::string::npos) << line << r.out;
    }
  }
}

TEST_F(QueueFlushTest, StaleReceivedCopyThatCannotBeDeletedIsNeitherFlushedNorRouted) {
  // Routing an old RECV.GFQ again would announce its faxes twice, and the
  // Received flush purges what it copies: the board keeps its records.
  g_.site().MakeDir("KVS/RECV.GFQ");
  // With no fax to check, the other three flushes are still expected.
  g_.WriteOutList({});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  for (const Words& call : g_.CallsOf("GFQFLUSH.EXE")) {
    EXPECT_EQ(std::find(call.begin(), call.end(), "RECV.GFQ"), call.end());
  }
  EXPECT_EQ(g_.CallsOf("GFQFLUSH.EXE").size(), 3u);
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "RECV.GFQ of an earlier pass cannot be deleted: the Receive queue is "
                                               "neither flushed nor read in this pass")),
            std::string::npos)
      << r.out;
}

TEST_F(QueueFlushTest, BadOutlistRunsOnlyTheReceivedFlush) {
  g_.Board("Q3.GFQ", Queue({JobRecord(17, 0)}));
  // Too short to be a list. Without a readable OUTLIST there is no item to take an outcome, so
  // purging the Sent queue would lose the record: the board keeps it, and the damaged file is left
  // as it is.
  g_.Write("KVS/TRANSITLIST/OUTLIST", "short");
  ASSERT_EQ(g_.Mailhub().status, 0);
  EXPECT_EQ(g_.CallsOf("GFQFLUSH.EXE"), (std::vector<Words>{{"GFQFLUSH.EXE", "-p1", "2", "RECV.GFQ"}}));
  EXPECT_TRUE(g_.Exists("BOARD/Q3.GFQ"));
  EXPECT_EQ(g_.Read("KVS/TRANSITLIST/OUTLIST"), "short");
}

TEST_F(QueueFlushTest, JobFileOutsideOutgoingIsLeftAlone) {
  QueueRecord rec = JobRecord(17, 0);
  // The path comes from the board's record and decides what gets deleted. One outside OUTGOING is
  // named on the console and kept, while the fax is still confirmed as sent.
  rec.set_job_file("C:\\KVS\\SETUP\\ADM.WDP");
  g_.Board("Q3.GFQ", Queue({rec}));
  g_.WriteOutList({SubmittedItem(17, 3)});
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Only().status(), kStatusSent);
  EXPECT_TRUE(g_.Exists("KVS/SETUP/ADM.WDP"));
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "Job file C:\\KVS\\SETUP\\ADM.WDP is not in OUTGOING, left alone")),
            std::string::npos);
}

}  // namespace
}  // namespace faxgate::testing
