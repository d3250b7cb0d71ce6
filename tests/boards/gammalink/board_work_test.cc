// The board's own work: due jobs sent in priority order, failed calls
// retried up to the job's RETRY calls, jobs whose pages went missing, and
// received faxes of every kind of host file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boards/gammalink/board_codes.h"
#include "boards/gammalink/board_work.h"
#include "boards/gammalink/gcl.h"
#include "boards/pages/page_files.h"
#include "tests/boards/gammalink/board_site.h"
#include "tests/support/program_run.h"

namespace faxgate::testing {
namespace {

using namespace boards::gamma;

// Drives queued jobs and received files through the board's send and receive calls inside a
// temporary site, then judges them by the stored records and the files left on the drive. A test
// queues jobs through GCL scripts, calls Send to work off what is due, and loads the records again
// to find a job by its notify number. BOARD.CFG decides how each dialled number answers, so it has
// to be in place before Send runs. Nothing is kept in memory between these steps: the site's drive
// is what they share.
class BoardWorkTest : public ::testing::Test {
 protected:
  // These rules let a test pick an outcome by number: 90666 and 80666 end in 0666 and get no
  // answer, while 5550100 matches no rule and its fax goes through.
  void SetUp() override {
    b_.Write("BOARD.CFG", "[line]\nline = rules\n*0666 = no answer\n");
  }

  // Queues a job of one TIFF page marked by seed through GCL.
  void Queue(int seed, const std::string& dial, int priority = 0, int retry = 0,
             const std::string& start = "1:00:00 1/1/80") {
    // Seed 1 gives F101P001.TIF. The file is written relative to the drive root, but the script
    // names it relative to KVS, the working directory.
    const std::string page = "KVS/OUTGOING/F" + std::to_string(100 + seed) + "P001.TIF";
    b_.WriteTiff(page, {MarkedPage(seed)});
    // NOTIFY carries the seed, which is how ByNotify finds the job again once its record has moved
    // to another queue. JOB.GCL is reused, so every job has to be run before the next one is
    // written.
    b_.Write("KVS/JOB.GCL", "PRIORITY " + std::to_string(priority) + "\r\nSTARTTIME " + start +
                                "\r\nSEND OUTGOING\\F" + std::to_string(100 + seed) + "P001.TIF\r\nUSERID PALLEX\r\n"
                                "NOTIFY " + std::to_string(seed) + "\r\nRETRY " + std::to_string(retry) +
                                "\r\nDIAL " + dial + "\r\nEXIT\r\n");
    // A fatal assertion in a helper leaves just the helper. The test itself goes on, and later
    // checks on the records then fail too.
    ASSERT_EQ(RunGclScript("JOB.GCL").exit_status, 0);
  }
  // Returns the number of jobs worked on, not of faxes delivered: failed calls and a job whose
  // pages are gone count as well. With the default wait of 0 a failed job is due again at once.
  int Send(int retry_wait = 0) {
    WorkOptions options;
    options.retry_wait_seconds = retry_wait;
    int sent = 0;
    Result r = SendDueJobs(options, &sent);
    EXPECT_TRUE(r.ok()) << r.what();
    return sent;
  }
  // The pointer points into the caller's vector, so that vector has to stay alive and unchanged
  // while the record is used. If two records share a number, the first one wins.
  const QueueRecord* ByNotify(const std::vector<QueueRecord>& records, int notify) {
    for (const QueueRecord& r : records) {
      if (r.notify_number() == notify) return &r;
    }
    ADD_FAILURE() << "no record of " << notify;
    return nullptr;
  }
  BoardSite b_;
};

TEST_F(BoardWorkTest, DueJobsGoOutHighestPriorityFirstAndLaterOnesWait) {
  Queue(1, "5550100");
  Queue(2, "5550100", 3640);
  Queue(3, "5550100");
  // The highest priority of all, but a start time far ahead: the start time has to rule the job
  // out before priorities are compared.
  Queue(4, "5550100", 9 * 3640, 0, "1:00:00 1/1/2099");
  EXPECT_EQ(Send(), 3);
  // Job 2 leads by priority. Jobs 1 and 3 both have priority 0 and keep the order in which they
  // were queued.
  const int order[] = {2, 1, 3};
  for (int call = 1; call <= 3; ++call) {
    std::vector<boards::FaxPage> pages = b_.ReadTiff("REMOTE/5550100/CALL000" + std::to_string(call) + ".TIF");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(SamePixels(pages[0], MarkedPage(order[call - 1]))) << call;
  }
  std::vector<QueueRecord> records = b_.Records();
  ASSERT_EQ(records.size(), 4u);
  const QueueRecord* later = ByNotify(records, 4);
  ASSERT_TRUE(later);
  // A waiting job stays in queue 1, while finished ones move to queue 3, whether their call worked
  // or not.
  EXPECT_EQ(later->queue_number(), 1);
  for (int n : {1, 2, 3}) {
    const QueueRecord* sent = ByNotify(records, n);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->queue_number(), 3);
    EXPECT_EQ(sent->result_code(), 0);
    EXPECT_EQ(sent->attempts_made(), 1);
    EXPECT_EQ(sent->pages_sent(), 1);
    EXPECT_EQ(sent->remote_csid(), "5550100");
    EXPECT_GT(sent->duration(), 0);
  }
}

TEST_F(BoardWorkTest, FailedCallsAreRetriedUpToRetryCalls) {
  // RETRY counts calls in all, not extra ones: 3 allows three calls, and 0 still allows the first.
  Queue(1, "90666", 0, 3);
  Queue(2, "80666", 0, 0);
  EXPECT_EQ(Send(), 2);
  std::vector<QueueRecord> records = b_.Records();
  // Job 1 has two calls left, so it stays in queue 1 although it already carries the result of its
  // failed call. Job 2 has used its single call and is finished.
  EXPECT_EQ(ByNotify(records, 1)->queue_number(), 1);
  EXPECT_EQ(ByNotify(records, 1)->attempts_made(), 1);
  EXPECT_EQ(ByNotify(records, 1)->result_code(), kCallNoAnswer);
  EXPECT_EQ(ByNotify(records, 2)->queue_number(), 3);
  EXPECT_EQ(ByNotify(records, 2)->result_code(), kCallNoAnswer);

  // The next call waits for the retry time.
  EXPECT_EQ(Send(3600), 1);
  // The wait is set when a call fails. The first Send used 0, so the second call could follow at
  // once; that one set an hour, and now nothing is due.
  EXPECT_EQ(Send(3600), 0);
  QueueStore store;
  {
    // The lock is held over load, change and save so that they act as one step, and the braces end
    // its life before Send runs again.
    StoreLock lock;
    ASSERT_TRUE(lock.Take().ok());
    ASSERT_TRUE(LoadStore(&store).ok());
    // Clears the hour's wait without sleeping. Job 2 is touched too, but it is in queue 3 and is
    // not called again, as the count of 1 below shows.
    for (QueueRecord& r : store.records) SetNextAttempt(&r, 0);
    ASSERT_TRUE(SaveStore(store).ok());
  }
  EXPECT_EQ(Send(), 1);
  const std::vector<QueueRecord> after = b_.Records();
  const QueueRecord* done = ByNotify(after, 1);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->queue_number(), 3);
  EXPECT_EQ(done->attempts_made(), 3);
  EXPECT_EQ(done->result_code(), kCallNoAnswer);
  EXPECT_EQ(Send(), 0);
}

TEST_F(BoardWorkTest, EachLineOutcomeGivesItsResultCode) {
  // Takes the place of the rules from SetUp, with one number for each outcome. The codes in
  // expected follow the same order, so job n is checked against entry n - 1.
  b_.Write("BOARD.CFG", "[line]\nline = rules\n5551 = busy\n5552 = no dial tone\n5553 = voice\n"
                        "5554 = hang up after 1\n5555 = no answer\n");
  const int expected[] = {kCallBusy, kCallNoDialTone, kCallNotFax, kCallHungUp, kCallNoAnswer};
  for (int n = 1; n <= 5; ++n) {
    Queue(n, "555" + std::to_string(n));
    // A second page, so that a remote hanging up after the first cuts the fax.
    b_.WriteTiff("KVS/OUTGOING/F" + std::to_string(100 + n) + "P002.TIF", {MarkedPage(n + 5)});
  }
  EXPECT_EQ(Send(), 5);
  std::vector<QueueRecord> records = b_.Records();
  for (int n = 1; n <= 5; ++n) {
    const QueueRecord* r = ByNotify(records, n);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->queue_number(), 3) << n;
    EXPECT_EQ(r->result_code(), expected[n - 1]) << n;
    EXPECT_EQ(r->attempts_made(), 1) << n;
    // Job 4's remote takes one page and then hangs up, so that page still counts. The other four
    // calls end before any page is sent.
    EXPECT_EQ(r->pages_sent(), n == 4 ? 1 : 0) << n;
  }
}

TEST_F(BoardWorkTest, JobWhosePagesWentMissingEndsInSentWithoutACall) {
  Queue(5, "5550105");
  // The page has to vanish after queueing, because the script would be refused at DIAL if the file
  // were already missing.
  std::remove(b_.site().Host("KVS/OUTGOING/F105P001.TIF").c_str());
  EXPECT_EQ(Send(), 1);
  std::vector<QueueRecord> records = b_.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].queue_number(), 3);
  EXPECT_EQ(records[0].result_code(), kGclFileNotFound);
  // No attempt is counted and no REMOTE folder appears: the pages are looked for before the number
  // is dialled.
  EXPECT_EQ(records[0].attempts_made(), 0);
  EXPECT_FALSE(b_.Exists("REMOTE/5550105"));
}

TEST_F(BoardWorkTest, ReceivedFaxOfEveryKindOfHostFile) {
  b_.WriteTiff("IN/SCAN.TIF", {MarkedPage(1), MarkedPage(2)});
  ASSERT_TRUE(boards::WritePcx(b_.site().Host("IN/PAGE.PCX"), MarkedPage(3)).ok());
  b_.Write("IN/NOTE.TXT", "Received by fax.\n");
  std::string pbm = "P4\n16 2\n";
  // Two rows of 16 pixels take two bytes each. The length is given because the zero bytes would
  // otherwise end the string after the first byte.
  pbm += std::string("\xff\x00\x00\xff", 4);
  b_.Write("IN/DOTS.PBM", pbm);
  // Needs convert and gs on the machine. The && chain stops at the first tool that fails, and the
  // doubled percent signs are for the shell's printf, which writes one of each pair.
  RunResult made = RunShellCommand(
      b_.site(), "cd " + ShellQuote(b_.site().Host("IN")) +
                     " && convert -size 200x100 xc:white -fill black -draw 'rectangle 10,10 90,90' PIC.PNG"
                     " && printf '%%!PS\\n72 72 moveto 300 300 lineto stroke showpage\\n' > A.PS"
                     " && gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=A.PDF A.PS");
  ASSERT_EQ(made.status, 0) << made.err;

  std::string first;
  std::vector<std::string> files;
  // The order sets the page numbers: SCAN.TIF gives pages 1 and 2, and the other five files give
  // one each, 3 to 7.
  for (const char* f : {"SCAN.TIF", "PAGE.PCX", "NOTE.TXT", "DOTS.PBM", "PIC.PNG", "A.PDF"}) {
    files.push_back(b_.site().Host(std::string("IN/") + f));
  }
  Result r = ReceiveFax(" 555 0100", "", files, &first);
  ASSERT_TRUE(r.ok()) << r.what();
  EXPECT_EQ(first, "C:\\GAMMA\\RECEIVE\\A001P001.TIF");
  for (int p = 1; p <= 7; ++p) EXPECT_TRUE(b_.Exists("GAMMA/RECEIVE/A001P00" + std::to_string(p) + ".TIF")) << p;
  EXPECT_FALSE(b_.Exists("GAMMA/RECEIVE/A001P008.TIF"));
  // Received pages are stored one to a file, so the second page of SCAN.TIF is alone in P002.
  std::vector<boards::FaxPage> two = b_.ReadTiff("GAMMA/RECEIVE/A001P002.TIF");
  ASSERT_EQ(two.size(), 1u);
  EXPECT_TRUE(SamePixels(two[0], MarkedPage(2)));

  ASSERT_TRUE(ReceiveFax("OTHER", "PALLEX", {files[1]}, &first).ok());
  EXPECT_EQ(first, "C:\\GAMMA\\RECEIVE\\A002P001.TIF");
  std::vector<QueueRecord> records = b_.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].queue_number(), 2);
  EXPECT_EQ(records[0].pages_received(), 7);
  // The leading blank of the caller's number is kept as it came.
  EXPECT_EQ(records[0].remote_csid(), " 555 0100");
  EXPECT_EQ(records[0].receive_state(), 0);
  EXPECT_EQ(records[0].result_code(), 0);
  EXPECT_EQ(records[1].user(), "PALLEX");
  EXPECT_EQ(records[1].received_file(), "C:\\GAMMA\\RECEIVE\\A002P001.TIF");

  // Numbers go on from the last one, also when the pages of the first
  // are gone (the gateway took them).
  std::remove(b_.site().Host("GAMMA/RECEIVE/A001P001.TIF").c_str());
  ASSERT_TRUE(ReceiveFax("THIRD", "", {files[1]}, &first).ok());
  EXPECT_EQ(first, "C:\\GAMMA\\RECEIVE\\A003P001.TIF");

  // A file that is no fax material is refused and nothing is received.
  b_.Write("IN/BIN.DAT", std::string("\x00\x01\x02\x03", 4));
  EXPECT_FALSE(ReceiveFax("X", "", {b_.site().Host("IN/BIN.DAT")}, &first).ok());
  // Still the three faxes from before: the refused file left no record behind.
  EXPECT_EQ(b_.Records().size(), 3u);
}

}  // namespace
}  // namespace faxgate::testing
