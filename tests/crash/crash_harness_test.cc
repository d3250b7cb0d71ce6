// Each board's whole pass killed at its file-changing system calls in turn,
// and made to meet EIO and ENOSPC at its writes, on a site with a new, a
// confirmed, a retrying, a waiting and a not-yet-due item and a received
// fax; clean passes after each trial, then nothing may be lost or doubled.
// FAXGATE_CRASH_FULL=1 tries every call and every write; without it an even
// sample of them runs (the CI form).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/boards/cfax/board_site.h"
#include "tests/crash/crash_site.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

constexpr long kCrashSample = 50;
constexpr long kFaultSample = 12;

void Report(const char* board, long calls, long writes, const HarnessTally& tally) {
  std::printf("%s: a clean pass makes %ld file-changing calls, %ld writes; %d trials, %d double sends in the named "
              "window, %zu failures\n",
              board, calls, writes, tally.trials, tally.double_sends_in_window, tally.failures.size());
  for (const std::string& f : tally.failures) ADD_FAILURE() << f;
}

// A pass killed at one of its calls ends by the signal (the shell's 137);
// one that only meets a failing write ends by itself.
void ExpectKilled(const Trial& t, const RunResult& r) {
  if (t.crash_at) {
    EXPECT_EQ(r.status, 128 + 9) << t.Name();
  } else {
    EXPECT_NE(r.status, 128 + 9) << t.Name() << ": the pass did not end";
  }
}

std::map<std::string, std::string> Attachments(const PassSite& site, const std::vector<ListItem>& items) {
  std::map<std::string, std::string> files;
  for (const ListItem& item : items) {
    if (item.service() != "FAX") continue;
    for (const std::string& f : ListedFiles(item.file_list())) files[f] = site.Read(f);
  }
  return files;
}

// --- GammaLink -------------------------------------------------------------

constexpr const char* kGammaPrograms[] = {"GCL.EXE",  "GFQFLUSH.EXE", "FAXC.EXE", "FAXW.EXE", "FAXPCL.EXE",
                                          "FAXPS.EXE", "FAXE.EXE",    "FAXA.EXE", "FAXV.EXE", "FAXP.EXE"};

class GammaHarness {
 public:
  GammaHarness() {
    g_.WriteSetup(GammaSite::DefaultSetup());
    for (const char* p : kGammaPrograms) {
      const std::string host = g_.site().Host(std::string("GAMMA/") + p);
      std::remove(host.c_str());
      EXPECT_EQ(symlink((std::string(FAXGATE_BIN_DIR) + "/gammalink-board").c_str(), host.c_str()), 0);
    }
    g_.Write("BOARD.CFG", "[line]\nline = rules\n05550003 = busy 1\n");
    for (int i = 1; i <= 5; ++i) g_.Write("KVS/DOCS/LETTER" + std::to_string(i) + ".TXT", "Letter " + std::to_string(i) + ".\r\n");
  }

  static ListItem Item(int16_t number) {
    ListItem item = GammaSite::FaxItem(number, "DOCS\\LETTER" + std::to_string(number) + ".TXT");
    item.set_text(kFaxNumberField, "555 000" + std::to_string(number));
    return item;
  }

  RunResult Pass(const std::string& prefix = "") { return g_.Mailhub({}, prefix); }
  void Work() {
    RunResult r = g_.Run("gammalink-board", {"work", "--retry-wait", "0"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }

  // Item 2 delivered and 3 failed with the board, 4 still pending there,
  // all three submitted in OUTLIST; 1 new, 5 not yet due, 6 another
  // service's; a received fax with the board.
  void MakeSite() {
    g_.WriteOutList({Item(2), Item(3)});
    ASSERT_EQ(Pass().status, 0);
    Work();
    // A Sent copy that cannot be deleted: this pass leaves the Sent queue
    // alone and submits item 4 only.
    std::vector<ListItem> items = g_.OutList();
    items.push_back(Item(4));
    g_.WriteOutList(items);
    std::filesystem::remove(g_.site().Host("KVS/SENT.GFQ"));
    g_.site().MakeDir("KVS/SENT.GFQ");
    ASSERT_EQ(Pass().status, 0);
    std::filesystem::remove(g_.site().Host("KVS/SENT.GFQ"));
    items = g_.OutList();
    ASSERT_EQ(items.size(), 3u);
    ListItem later = Item(5);
    later.set_due_time(static_cast<int32_t>(std::time(nullptr) + 86400));
    ListItem other = Item(6);
    other.set_text(kServiceField, "EMS");
    g_.WriteOutList({Item(1), items[0], items[1], items[2], later, other});
    g_.Write("MEMO.TXT", "Memo from the head office.\n");
    RunResult r = g_.Run("gammalink-board", {"receive", "--csid", "+1 555 0100", g_.site().Host("MEMO.TXT")});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  GammaSite g_;
};

TEST(CrashHarness, GammaLinkPassLosesAndDoublesNothing) {
  GammaHarness h;
  ASSERT_NO_FATAL_FAILURE(h.MakeSite());
  const std::vector<ListItem> before = h.g_.OutList();
  for (const ListItem& item : before) {
    if (item.item_number() >= 2 && item.item_number() <= 4) {
      ASSERT_EQ(item.status(), kStatusSubmitted);
    }
  }
  const auto attachments = Attachments(h.g_, before);
  const auto delivered_before = DeliveredCalls(h.g_.site());
  SiteSnapshot snapshot(h.g_.site());

  // A clean pass under the shim: how many calls and writes there are.
  const std::string counts = h.g_.site().Host("COUNTS.TXT");
  ASSERT_EQ(h.Pass(ShimPrefix({}, counts)).status, 0);
  long calls = 0;
  long writes = 0;
  ASSERT_TRUE(ReadCounts(h.g_.site(), "COUNTS.TXT", &calls, &writes));
  ASSERT_GT(calls, 20);

  const std::vector<ItemRole> roles = {{1, "5550001", {kStatusSent}}, {2, "5550002", {kStatusSent}},
                                       {3, "5550003", {kStatusSent}}, {4, "5550004", {kStatusSent}},
                                       {5, "", {kStatusPending}},     {6, "", {kStatusPending}}};
  HarnessTally tally;
  RunTrials(snapshot, TrialsFor(calls, writes, kCrashSample, kFaultSample),
            [&](const Trial& t) {
              ExpectKilled(t, h.Pass(ShimPrefix(t)));
              // The clean passes: one to finish and submit, the board's
              // calls, one to confirm.
              h.Pass();
              h.Work();
              h.Pass();
              CheckInvariants(h.g_, t, before, roles, attachments, delivered_before, 1, {}, &tally);
            },
            &tally);
  Report("GammaLink", calls, writes, tally);
}

// --- CFAX ------------------------------------------------------------------

class CfaxHarness {
 public:
  CfaxHarness() { s_.Board("[line]\nline = rules\n95550003 = busy 1\n"); }

  static ListItem Item(int16_t number, int16_t status = kStatusPending, int16_t attempts = 3) {
    OutItem o;
    o.number = number;
    o.files = "DOCS\\000" + std::to_string(number) + ".TXT";
    o.fax_number = "555 000" + std::to_string(number);
    o.status = status;
    o.attempts = attempts;
    return MakeItem(o);
  }

  // 1 new, 2 confirmed, 3 retrying (its remote busy once more), 4 another
  // service's, 5 not yet due; a received fax with the board.
  void MakeSite() {
    for (int i = 1; i <= 5; ++i) {
      s_.site().WriteFile("KVS/DOCS/000" + std::to_string(i) + ".TXT", "Letter " + std::to_string(i) + ".\r\n");
    }
    ListItem other = Item(4);
    other.set_text(kServiceField, "EMS");
    ListItem later = Item(5);
    later.set_due_time(static_cast<int32_t>(std::time(nullptr) + 86400));
    s_.WriteOutList({Item(1), Item(2, kStatusSent, 0), Item(3, kStatusPending, 2), other, later});
    s_.site().WriteFile("KVS/IN/MEMO.TXT", "Memo from the head office.\r\n");
    RunResult r = s_.Run("cfax-board", {"receive", "--csid", "+41 1 555 77 77", s_.site().Host("KVS/IN/MEMO.TXT")});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  BoardSite s_;
};

TEST(CrashHarness, CfaxPassLosesAndDoublesNothingOutsideTheSendWindow) {
  CfaxHarness h;
  ASSERT_NO_FATAL_FAILURE(h.MakeSite());
  const std::vector<ListItem> before = h.s_.OutList();
  const auto attachments = Attachments(h.s_, before);
  const auto delivered_before = DeliveredCalls(h.s_.site());
  SiteSnapshot snapshot(h.s_.site());

  const std::string counts = h.s_.site().Host("COUNTS.TXT");
  ASSERT_EQ(h.s_.RunIn("mailhub-cfax", {}, ShimPrefix({}, counts)).status, 0);
  long calls = 0;
  long writes = 0;
  ASSERT_TRUE(ReadCounts(h.s_.site(), "COUNTS.TXT", &calls, &writes));
  ASSERT_GT(calls, 20);

  const std::vector<ItemRole> roles = {{1, "5550001", {kStatusSent}},
                                       {2, "", {kStatusSent}},
                                       {3, "5550003", {kStatusSent, kStatusPending}},
                                       {4, "", {kStatusPending}},
                                       {5, "", {kStatusPending}}};
  HarnessTally tally;
  RunTrials(snapshot, TrialsFor(calls, writes, kCrashSample, kFaultSample),
            [&](const Trial& t) {
              ExpectKilled(t, h.s_.RunIn("mailhub-cfax", {}, ShimPrefix(t)));
              RunResult clean = h.s_.RunIn("mailhub-cfax", {});
              // The clean pass names every fax it sends again because a
              // pass stopped while the board was sending it.
              std::set<int16_t> window;
              for (const ListItem& item : before) {
                if (Contains(clean.out, "Item " + std::to_string(item.item_number()) + " was being sent")) {
                  window.insert(item.item_number());
                }
              }
              CheckInvariants(h.s_, t, before, roles, attachments, delivered_before, 1, window, &tally);
            },
            &tally);
  Report("CFAX", calls, writes, tally);
}

}  // namespace
}  // namespace faxgate::testing
