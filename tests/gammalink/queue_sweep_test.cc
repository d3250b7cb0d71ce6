// The board's queue copies cut at every length and with damaged bytes: the
// whole records are read, a cut record is named and taken for nothing, and
// no received page is lost, whatever a record says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gammalink/inbound_routing.h"
#include "gammalink/queue_flush.h"
#include "gammalink/queue_record_format.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/transit_list.h"
#include "pass/inbound_item.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

using gammalink::kQueueRecordSize;
using gammalink::QueueRecord;
namespace fs = std::filesystem;

std::string Bytes(const QueueRecord& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

// Two received faxes of the board, 7 (one page) and 8 (two pages).
QueueRecord ReceivedRecord(int fax, int pages, const std::string& csid) {
  QueueRecord r;
  r.set_user("PALLEX");
  r.set_received_file("C:\\GAMMA\\RECV\\A00" + std::to_string(fax) + "P001.TIF");
  r.set_pages_received(static_cast<uint16_t>(pages));
  r.set_remote_csid(csid);
  return r;
}

const std::vector<std::pair<std::string, std::string>> kBoardPages = {
    {"GAMMA/RECV/A007P001.TIF", "fax 7 page 1"},
    {"GAMMA/RECV/A008P001.TIF", "fax 8 page 1"},
    {"GAMMA/RECV/A008P002.TIF", "fax 8 page 2 ."},
};

class QueueSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    g_.WriteSetup(GammaSite::DefaultSetup());
    ResetConsoleForTest();
    SetBanner("Version 2.3", "MAILHUB", " ");
  }

  // Routes the faxes of a RECV.GFQ holding these bytes in this process,
  // from a fresh gateway root each time; the pages stay TIFF pages, so that
  // no board program runs.
  std::vector<ListItem> Route(const std::string& queue) {
    for (const char* dir : {"KVS/INCOMING", "KVS/OUTTRAY", "GAMMA/RECV"}) {
      fs::remove_all(g_.site().Host(dir));
      g_.site().MakeDir(dir);
    }
    fs::remove(g_.site().Host("KVS/TRANSITLIST/INLIST"));
    fs::remove(g_.site().Host("KVS/NEXTFILE"));
    fs::remove(g_.site().Host("KVS/FAXPASS.JNL"));
    for (const auto& [name, content] : kBoardPages) g_.Write(name, content);
    g_.Write("KVS/RECV.GFQ", queue);
    gammalink::PassContext pass;
    pass.administrator = "GATEADMIN";
    pass.incoming_fax_to = "Administrator";
    pass.keep_tiff_pages = true;
    pass.gateway_root = "C:\\KVS";
    dos::StreamPtr inlist = pass::OpenInlistForRouting();
    EXPECT_TRUE(inlist);
    ::testing::internal::CaptureStdout();
    gammalink::RouteReceivedFaxes(&pass, inlist.get(), gammalink::FlushOutcome());
    out_ = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(CloseList(std::move(inlist)), 0);
    return g_.InList();
  }

  // Every page of the board is still there, in the board's directory or
  // in INCOMING\, once.
  void ExpectNoPageLost() {
    std::vector<std::string> found;
    for (const char* dir : {"GAMMA/RECV", "KVS/INCOMING", "KVS/OUTTRAY"}) {
      for (const auto& e : fs::directory_iterator(g_.site().Host(dir))) found.push_back(g_.Read(dir + ("/" + e.path().filename().string())));
    }
    for (const auto& page : kBoardPages) {
      EXPECT_EQ(std::count(found.begin(), found.end(), page.second), 1) << page.first;
    }
  }

  GammaSite g_;
  std::string out_;
};

TEST_F(QueueSweep, ReceivedQueueCutAtEveryLength) {
  const std::string queue =
      Bytes(ReceivedRecord(7, 1, "+41 1 777")) + Bytes(ReceivedRecord(8, 2, "+41 1 888"));
  for (size_t length = 0; length <= queue.size(); ++length) {
    SCOPED_TRACE(length);
    std::vector<ListItem> items = Route(queue.substr(0, length));
    const size_t whole = length / kQueueRecordSize;
    ASSERT_EQ(items.size(), whole);
    if (whole >= 1) {
      EXPECT_TRUE(Contains(items[0].notice_text(), "CSID +41 1 777"));
    }
    if (whole >= 2) {
      EXPECT_TRUE(Contains(items[1].notice_text(), "CSID +41 1 888"));
    }
    // A fax whose record is cut stays with the board.
    EXPECT_EQ(g_.Exists("GAMMA/RECV/A008P001.TIF"), whole < 2);
    ExpectNoPageLost();
  }
}

TEST_F(QueueSweep, DamagedReceivedRecordLosesNothing) {
  const std::string second = Bytes(ReceivedRecord(8, 2, "+41 1 888"));
  // Every byte of the fields the routing reads.
  namespace q = gammalink::queue;
  const std::pair<size_t, size_t> fields[] = {
      {q::kQueueNumber, 2}, {q::kUser, q::kUserWidth}, {q::kReceiveState, 2},
      {q::kReceivedFile, q::kReceivedFileWidth}, {q::kRemoteCsid, q::kRemoteCsidWidth},
      {q::kPagesReceived, 2}, {q::kResultCode, 2}};
  std::vector<size_t> damaged;
  for (const auto& [offset, width] : fields) {
    for (size_t i = 0; i < width; ++i) damaged.push_back(offset + i);
  }
  for (size_t at : damaged) {
    SCOPED_TRACE(at);
    std::string first = Bytes(ReceivedRecord(7, 1, "+41 1 777"));
    first[at] = '\xFF';
    std::vector<ListItem> items = Route(first + second);
    ExpectNoPageLost();
    // The record after the damaged one is routed as ever.
    ASSERT_FALSE(items.empty()) << out_;
    EXPECT_TRUE(Contains(items.back().notice_text(), "CSID +41 1 888")) << out_;
  }
}

TEST_F(QueueSweep, SentQueueCutAtEveryLength) {
  QueueRecord other;
  other.set_user("PALLEX");
  other.set_notify_number(16);
  QueueRecord job = other;
  job.set_notify_number(17);
  const std::string queue = Bytes(other) + Bytes(job);
  gammalink::PassContext pass;
  gammalink::FlushOutcome flushed;
  for (size_t length = 0; length <= queue.size(); ++length) {
    SCOPED_TRACE(length);
    g_.Write("KVS/SENT.GFQ", queue.substr(0, length));
    QueueRecord found;
    ::testing::internal::CaptureStdout();
    const int rc = gammalink::FindJobRecord(pass, 17, &found, flushed);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc == 0, length == queue.size());
    if (rc == 0) {
      EXPECT_EQ(found.queue_number(), gammalink::kQueueSent);
    }
  }
}

// Whole passes: a cut copy is named, and a job it may have held is not
// taken for deleted.
TEST(CutQueueCopyTest, SubmittedFaxStaysSubmittedAndTheCopyIsNamed) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  ListItem item = GammaSite::FaxItem(17, "A.TXT");
  item.set_status(kStatusSubmitted);
  item.set_event_number(17);
  g.WriteOutList({item});
  QueueRecord other;
  other.set_user("PALLEX");
  other.set_notify_number(16);
  g.Board("Q3.GFQ", Bytes(other) + Bytes(other).substr(0, 100));
  RunResult r = g.Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "SENT.GFQ ends in a cut record (100 of 516 bytes): the job or "
                                                     "fax it names is not read in this pass")))
      << r.out;
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Event 17 kept as submitted: the Sent queue flush failed")));
  std::vector<ListItem> items = g.OutList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].status(), kStatusSubmitted);
}

}  // namespace
}  // namespace faxgate::testing
