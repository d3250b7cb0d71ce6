// Whole passes of the real mailhub-gammalink in a site: switches, start-up
// checks, and the rewrite of OUTLIST.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gammalink/queue_record_format.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

TEST(PassDriverTest, DebugSwitchIsACaseInsensitivePrefix) {
  struct Case {
    const char* arg;
    bool debug;
  };
  const Case cases[] = {{"/D", true}, {"/dump", true}, {"/d", true}, {"-d", false}, {"d", false}};
  for (const Case& c : cases) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    RunResult r = g.Mailhub({c.arg});
    EXPECT_EQ(r.status, 0) << c.arg;
    EXPECT_EQ(r.out.find("Debug enabled\n") != std::string::npos, c.debug) << c.arg;
  }
}

TEST(PassDriverTest, SwitchesPrintTheirStartLinesAndBannerGoesToStderr) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  RunResult r = g.Mailhub({"/v", "/G", "/q"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Verbose enabled\nSpawned file stdout enabled\nQuality file cleanup enabled\n", 0), 0u)
      << r.out;
  EXPECT_EQ(r.err.rfind("MAILHUB  - Version 2.3 ", 0), 0u) << r.err;

  RunResult b = g.Mailhub({"/b"});
  EXPECT_EQ(b.err, "MAILHUB  - Version 2.3 \n");
}

TEST(PassDriverTest, EmptyOutlistIsRewrittenAsHeaderOnly) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.WriteOutList({});
  RunResult r = g.Mailhub();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - 80), ConsoleLine("MAILHUB", "End execution."));
  std::string list = g.Read("KVS/TRANSITLIST/OUTLIST");
  ListHeader header = MakeListHeader();
  EXPECT_EQ(list, std::string(reinterpret_cast<const char*>(header.data()), header.size()));
  EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
  EXPECT_TRUE(g.Exists("KVS/INCOMING"));
}

TEST(PassDriverTest, ItemsThePassDoesNotTakeAreWrittenBackByteForByte) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  ListItem ems = GammaSite::FaxItem(1, "A.TXT");
  ems.set_text(kServiceField, "EMS");
  ems.bytes[0] = 0x5A;  // reserved bytes travel unchanged too
  ems.bytes[2232] = 0x77;
  ListItem no_attempts = GammaSite::FaxItem(2, "A.TXT");
  no_attempts.set_attempts_left(0);
  ListItem later = GammaSite::FaxItem(3, "A.TXT");
  later.set_due_time(static_cast<int32_t>(std::time(nullptr) + 3600));
  ListItem sent = GammaSite::FaxItem(4, "A.TXT");
  sent.set_status(kStatusSent);
  g.WriteOutList({ems, no_attempts, later, sent});

  RunResult r = g.Mailhub();
  EXPECT_EQ(r.status, 0);
  std::vector<ListItem> items = g.OutList();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].bytes, ems.bytes);
  EXPECT_EQ(items[1].bytes, no_attempts.bytes);
  EXPECT_EQ(items[2].bytes, later.bytes);
  EXPECT_EQ(items[3].bytes, sent.bytes);
  EXPECT_TRUE(g.CallsOf("FAXW.EXE").empty());
  EXPECT_TRUE(g.CallsOf("GCL.EXE").empty());
}

TEST(PassDriverTest, MissingBoardProgramEndsWithFourBeforeAnyListIsTouched) {
  for (const char* program : {"GCL.EXE", "FAXC.EXE", "FAXW.EXE", "GFQFLUSH.EXE"}) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    g.RemoveStandIn(program);
    RunResult r = g.Mailhub();
    EXPECT_EQ(r.status, 4) << program;
    EXPECT_NE(r.err.find(std::string("UTIL     - ERROR: Driver \\GAMMA\\") + program + ": "),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST")) << program;
    EXPECT_TRUE(g.Calls().empty());
  }
}

TEST(PassDriverTest, NoFaxServiceEndsWith255AndLeavesOutlistAlone) {
  GammaSite g;
  tools::SetupConfig config = GammaSite::DefaultSetup();
  config.services[0].type = "EMS";
  config.services[0].service_class = 0;
  g.WriteSetup(config);
  ListItem item = GammaSite::FaxItem(1, "A.TXT");
  g.WriteOutList({item});
  std::string before = g.Read("KVS/TRANSITLIST/OUTLIST");
  RunResult r = g.Mailhub();
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out.find("End execution."), std::string::npos);
  EXPECT_EQ(g.Read("KVS/TRANSITLIST/OUTLIST"), before);
  EXPECT_TRUE(g.Calls().empty());
}

TEST(PassDriverTest, OutlistWithBadHeaderIsLeftUntouchedAndReported) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.Write("KVS/TRANSITLIST/OUTLIST", std::string(100, 'x'));
  RunResult r = g.Mailhub();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(g.Read("KVS/TRANSITLIST/OUTLIST"), std::string(100, 'x'));
  EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
  const std::string note = "OUTLIST cannot be opened: outbound faxes wait for a later pass";
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", note)), std::string::npos) << r.out;
  std::string trace = g.Read("KVS/LOG/TRACE.LOG");
  EXPECT_NE(trace.find(" TO ADMIN: GATEADMIN\r\n\r\n " + note + "\r\n"), std::string::npos) << trace;
}

TEST(PassDriverTest, WatchdogIsArmedAgainBeforeEveryProgram) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.Write("KVS/A.TXT", "a");
  g.WriteOutList({GammaSite::FaxItem(1, "A.TXT", "P0")});
  // Every queue copier takes the alarm state away; the interpreter, started
  // after them, must find it set again.
  g.InstallStandIn("GFQFLUSH.EXE", std::string("rm -f \"$FAXGATE_DRIVE_C/FAXGATE.WDG\"\n") + kGfqflushBody);
  g.InstallStandIn("GCL.EXE", std::string("cp \"$FAXGATE_DRIVE_C/FAXGATE.WDG\" \"$B/WDG.SEEN\"\n") + kGclBody);
  RunResult r = g.Mailhub({}, "FAXGATE_WATCHDOG=alarm; export FAXGATE_WATCHDOG; ");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string seen = g.Read("BOARD/WDG.SEEN");
  EXPECT_NE(seen.find("vector FFFF:0000\r\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("alarm none"), std::string::npos) << seen;
}

TEST(PassDriverTest, ReplacementThatCannotBeWrittenKeepsTheOldOutlist) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.Write("KVS/A.TXT", "a");
  std::vector<ListItem> items;
  items.push_back(GammaSite::FaxItem(1, "A.TXT", "P0"));  // would be submitted
  for (int16_t n = 2; n <= 40; ++n) {
    ListItem ems = GammaSite::FaxItem(n, "A.TXT");
    ems.set_text(kServiceField, "EMS");
    items.push_back(ems);
  }
  items.push_back(GammaSite::FaxItem(41, "A.TXT", "P0"));  // behind the failed write
  g.WriteOutList(items);
  std::string before = g.Read("KVS/TRANSITLIST/OUTLIST");
  ASSERT_GT(before.size(), 60000u);
  // Files of the pass may grow to 50 blocks of 512 bytes: the replacement
  // list cannot be written whole.
  RunResult r = g.Mailhub({}, "trap '' XFSZ; ulimit -f 50; ");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(g.Read("KVS/TRANSITLIST/OUTLIST"), before);
  EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
  const std::string note = "OUTLIST kept as it was: an item could not be written to its replacement";
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", note)), std::string::npos) << r.out;
  EXPECT_NE(g.Read("KVS/LOG/TRACE.LOG").find("\r\n " + note + "\r\n"), std::string::npos);
  // Nothing is submitted after the failed write.
  auto gcl = g.CallsOf("GCL.EXE");
  EXPECT_EQ(gcl.size(), 1u);
  EXPECT_EQ(g.Read("BOARD/SCRIPT1.CMD").find("NOTIFY 41"), std::string::npos);
}

TEST(PassDriverTest, BoardProgramThatCannotStartEndsTheRunWithThree) {
  // The queue copier fails before OUTLIST is read, the interpreter while an
  // item is worked on: either way the run ends there and OUTLIST stays.
  for (const char* program : {"GFQFLUSH.EXE", "GCL.EXE"}) {
    SCOPED_TRACE(program);
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    g.Write("KVS/A.TXT", "attachment a\n");
    g.WriteOutList({GammaSite::FaxItem(1, "A.TXT"), GammaSite::FaxItem(2, "A.TXT")});
    const std::string before = g.Read("KVS/TRANSITLIST/OUTLIST");
    g.RemoveStandIn(program);
    g.Write(std::string("GAMMA/") + program, "not a program");  // no run bit
    RunResult r = g.Mailhub();
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("ERROR: Permission denied\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("End execution."), std::string::npos) << r.out;
    EXPECT_EQ(g.Read("KVS/TRANSITLIST/OUTLIST"), before);
    EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
    // No item was given a notice of a failure that was not its own.
    EXPECT_EQ(g.Read("KVS/LOG/TRACE.LOG").find("JSMITH"), std::string::npos);
    EXPECT_TRUE(g.CallsOf("GCL.EXE").empty());
  }
}

// The disk is full from the start: the replacement OUTLIST cannot take its
// header, so the queues whose records only that list could keep are left
// with the board.
TEST(PassDriverTest, ReplacementThatCannotTakeItsHeaderLeavesTheQueuesAlone) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.WriteOutList({GammaSite::FaxItem(1, "A.TXT")});
  const std::string before = g.Read("KVS/TRANSITLIST/OUTLIST");
  g.Board("Q3.GFQ", std::string(516, '\0'));
  // (The console cannot take a line either.)
  RunResult r = g.Mailhub({}, "trap '' XFSZ; ulimit -f 0; ");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(g.Read("KVS/TRANSITLIST/OUTLIST"), before);
  EXPECT_FALSE(g.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
  // The Sent flush purges what it copies: it did not run.
  EXPECT_TRUE(g.Exists("BOARD/Q3.GFQ"));
}

// The disk takes INLIST's header but not the item of a received fax (nor
// the journal's note of it): the fax is kept for the next pass, which
// announces it once.
TEST(PassDriverTest, InboundItemTheDiskCannotTakeWaitsForTheNextPass) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.WriteListFile("KVS/TRANSITLIST/INLIST", {});
  gammalink::QueueRecord record;
  record.set_user("PALLEX");
  record.set_received_file("C:\\GAMMA\\RECV\\A007P001.TIF");
  record.set_pages_received(1);
  g.Write("GAMMA/RECV/A007P001.TIF", "fax 7 page 1");
  g.Board("Q2.GFQ", std::string(record.bytes.begin(), record.bytes.end()));
  RunResult r = g.Mailhub({"/t"}, "trap '' XFSZ; ulimit -f 2; ");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "The pass journal cannot be written: received faxes are kept "
                                                     "for a later pass")))
      << r.out;
  EXPECT_TRUE(g.InList().empty());
  EXPECT_TRUE(g.Exists("KVS/RECV.GFQ"));

  r = g.Mailhub({"/t"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<ListItem> items = g.InList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].file_list(), "INCOMING\\12.DCX");
  EXPECT_EQ(g.Read("KVS/INCOMING/12.DCX"), "fax 7 page 1");
  EXPECT_FALSE(g.Exists("KVS/RECV.001"));
  EXPECT_FALSE(g.Exists("KVS/FAXPASS.JNL"));
  // Nothing more to announce.
  r = g.Mailhub({"/t"});
  EXPECT_EQ(g.InList().size(), 1u);
}

// A received page the disk does not take: the fax is not announced without
// it, but kept, and the next pass announces it whole.
TEST(PassDriverTest, ReceivedPageTheDiskCannotTakeKeepsTheFaxForTheNextPass) {
  GammaSite g;
  g.WriteSetup(GammaSite::DefaultSetup());
  g.WriteListFile("KVS/TRANSITLIST/INLIST", {});
  gammalink::QueueRecord record;
  record.set_user("PALLEX");
  record.set_received_file("C:\\GAMMA\\RECV\\A007P001.TIF");
  record.set_pages_received(1);
  const std::string page(6000, 'p');
  g.Write("GAMMA/RECV/A007P001.TIF", page);
  g.Board("Q2.GFQ", std::string(record.bytes.begin(), record.bytes.end()));
  RunResult r = g.Mailhub({"/t"}, "trap '' XFSZ; ulimit -f 4; ");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Disk fault while the pages of C:\\GAMMA\\RECV\\A007P001.TIF were copied: the fax "
                              "waits for a later pass"))
      << r.out;
  EXPECT_TRUE(g.InList().empty());
  EXPECT_EQ(g.Read("GAMMA/RECV/A007P001.TIF"), page);

  r = g.Mailhub({"/t"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<ListItem> items = g.InList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].file_list(), "INCOMING\\6000.DCX");
  EXPECT_EQ(g.Read("KVS/INCOMING/6000.DCX"), page);
}

}  // namespace
}  // namespace faxgate::testing
