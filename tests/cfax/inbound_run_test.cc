// Whole runs of mailhub-cfax over received faxes: receive records of
// \CFAX\INCOMING.CFX and page sets in \CFAX\, with FLIPSET's stand-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "cfax/inbound_routing.h"
#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::ListItem;
using faxgate::testing::CfaxSite;
using faxgate::testing::Contains;
using faxgate::testing::ConsoleLine;
using faxgate::testing::Lines;
using faxgate::testing::PageBytes;
using faxgate::testing::ReceiveRecord;
using faxgate::testing::RunResult;
using faxgate::testing::StoredCsid;

// A site with the FLIPSET stand-in whose incoming faxes go to `to`.
void RouteSite(CfaxSite* site, const std::string& to, const std::string& driver) {
  // WriteSetup comes last because the run reads the setup from the site's files, not from this
  // config object.
  site->InstallFlipsetStandIn();
  site->config().admin.incoming_fax_to = to;
  site->config().admin.printer_driver = driver;
  site->WriteSetup();
}

// Three two-line pages received as \CFAX\RX.001 ... RX.003.
void ThreeReceivedPages(CfaxSite* site) {
  // The fixed "00" before the number gives three-digit extensions only up to page 9.
  for (int i = 1; i <= 3; ++i) {
    site->site().WriteFile("CFAX/RX.00" + std::to_string(i), PageBytes(Lines(2, 'b')));
  }
}

class InboundRunTest : public ::testing::Test {
 protected:
  InboundRunTest() {
    site_.InstallFlipsetStandIn();
    site_.WriteOutList({});
  }

  // Call this before Mailhub: the settings reach the run only through the setup written here.
  void Route(const std::string& to, const std::string& driver) {
    site_.config().admin.incoming_fax_to = to;
    site_.config().admin.printer_driver = driver;
    site_.WriteSetup();
  }

  // A received set \CFAX\<base>.001 ... of distinct pages; returns them.
  std::vector<std::string> Received(const std::string& base, int pages) {
    std::vector<std::string> bytes;
    for (int i = 1; i <= pages; ++i) {
      // Page i has i black lines, so no two pages of a set are equal and a lost or swapped page
      // shows when the bytes are compared.
      bytes.push_back(PageBytes(Lines(static_cast<size_t>(i), 'b')));
      char name[32];
      std::snprintf(name, sizeof name, "CFAX/%s.%03d", base.c_str(), i);
      site_.site().WriteFile(name, bytes.back());
    }
    return bytes;
  }

  // Records follow one another with no separator, in the order in which they are routed. INLOG.CFX
  // is written as well, so that tests can see whether it is deleted or kept together with
  // INCOMING.CFX.
  void Records(const std::vector<std::string>& records) {
    std::string log;
    for (const std::string& r : records) log += r;
    site_.site().WriteFile("CFAX/INCOMING.CFX", log);
    site_.site().WriteFile("CFAX/INLOG.CFX", "receiver's log");
  }

  // May be called again within a test; the second run then finds the files that the first one
  // left.
  RunResult Mailhub(const std::vector<std::string>& args = {}) {
    return site_.Run("mailhub-cfax", args);
  }

  CfaxSite site_;
};

// Without INCOMING.CFX the pass ends its routing early: it takes no file number and adds no item.
TEST_F(InboundRunTest, NoReceiveLogRoutesNothing) {
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "No incoming mail to route")));
  EXPECT_FALSE(site_.site().Exists("KVS/NEXTFILE"));
  EXPECT_TRUE(site_.InList().empty());
}

// The route with all the steps: the pages become a DCX, and the same pages go to OUTTRAY for
// printing. Once both are done, INCOMING holds only the DCX, and the receive log and the board's
// copies are gone.
TEST_F(InboundRunTest, BothMakesADcxAndQueuesThePages) {
  Route("Both", "HPLJ");
  std::vector<std::string> pages = Received("FAX0001", 3);
  Records({ReceiveRecord(StoredCsid("0041 1 234 56 78"), "FAX0001", 3)});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(site_.Starts("FLIPSET"), std::vector<std::string>{"/KVS|INCOMING\\1|INCOMING\\1.dcx"});
  EXPECT_EQ(site_.Files("CFAX/FLIPPED1"), (std::vector<std::string>{"1.001", "1.002", "1.003"}));
  EXPECT_EQ(site_.Files("KVS/INCOMING"), std::vector<std::string>{"1.DCX"});
  ASSERT_EQ(site_.Files("KVS/OUTTRAY"), (std::vector<std::string>{"1.001", "1.002", "1.003"}));
  // The queued pages must match the received ones byte for byte and in order.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(site_.site().ReadFile("KVS/OUTTRAY/1.00" + std::to_string(i + 1)), pages[i]);
  }
  // With no NEXTFILE the first fax takes number 1, and the file then holds the next number to try.
  EXPECT_EQ(site_.site().ReadFile("KVS/NEXTFILE"), "2");
  EXPECT_FALSE(site_.site().Exists("CFAX/INCOMING.CFX"));
  EXPECT_FALSE(site_.site().Exists("CFAX/INLOG.CFX"));
  EXPECT_FALSE(site_.site().Exists("CFAX/FAX0001.001"));

  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Routing incoming mail")));
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "1 submitted for printing.")));
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "1  document totaling 3 pages routed")));

  std::vector<ListItem> items = site_.InList();
  ASSERT_EQ(items.size(), 1u);
  const ListItem& item = items[0];
  EXPECT_EQ(item.item_number(), 1);
  EXPECT_EQ(item.attempts_left(), 1);
  EXPECT_EQ(item.event_number(), 0);
  EXPECT_EQ(item.service(), "FAX");
  // The item spells the extension in lower case, as it was passed to FLIPSET, while the directory
  // listing shows 1.DCX.
  EXPECT_EQ(item.file_list(), "INCOMING\\1.dcx");
  EXPECT_EQ(item.fax_number(), "( )");
  EXPECT_EQ(item.sender(), "( )");
  EXPECT_EQ(item.recipient(), "GATEADMIN");
  // The blanks of the sender's identifier are dropped: "0041 1 234 56 78" reads 004112345678.
  EXPECT_EQ(item.notice_text(), "Fax mail  3 pages received from 004112345678\n");
  EXPECT_EQ(item.status(), faxgate::kStatusPending);
  EXPECT_EQ(item.due_time(), 0);
  EXPECT_EQ(item.created_time(), 0);
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"),
                       "Mail received from 004112345678, 3 page(s)"));
}

// Pages are queued only when the setup names the printer and a driver is set. "printer" without a
// driver and the unknown "Nobody" both fall back to the DCX, so no setting makes a fax disappear.
TEST_F(InboundRunTest, RouteFollowsTheSetupAndThePrintDriver) {
  const struct {
    const char* to;
    const char* driver;
    bool dcx;
    bool queued;
  } cases[] = {
      {"Administrator", "HPLJ", true, false}, {"Printer", "HPLJ", false, true},
      {"printer", "", true, false},           {"Both", "", true, false},
      {"Nobody", "HPLJ", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.to << "/" << c.driver);
    CfaxSite site;
    RouteSite(&site, c.to, c.driver);
    site.site().WriteFile("CFAX/RX.001", PageBytes(Lines(2, 'b')));
    site.site().WriteFile("CFAX/RX.002", PageBytes(Lines(3, 'b')));
    site.site().WriteFile("CFAX/INCOMING.CFX", ReceiveRecord(StoredCsid("123"), "RX", 2));
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    // A fax that is only printed needs no DCX, so FLIPSET must not be started for it.
    EXPECT_EQ(site.Starts("FLIPSET").size(), c.dcx ? 1u : 0u);
    EXPECT_EQ(site.Files("KVS/INCOMING"),
              c.dcx ? std::vector<std::string>{"1.DCX"} : std::vector<std::string>{});
    EXPECT_EQ(site.Files("KVS/OUTTRAY").size(), c.queued ? 2u : 0u);
    std::vector<ListItem> items = site.InList();
    ASSERT_EQ(items.size(), 1u);  // the administrator hears of every fax
    // With no DCX the notice has no file to offer, so its file list is empty.
    EXPECT_EQ(items[0].file_list(), c.dcx ? "INCOMING\\1.dcx" : "");
    EXPECT_EQ(items[0].recipient(), "GATEADMIN");
  }
}

// Item numbers and file numbers run separately. The items continue after the 41 already in INLIST,
// as 42 and 43, while the files start at 17 from NEXTFILE and leave 19 there.
TEST_F(InboundRunTest, TwoFaxesInOneRunAndTheirSummary) {
  site_.site().WriteFile("KVS/TRANSITLIST/INLIST", faxgate::testing::ListBytes({[] {
                           ListItem old;
                           old.set_item_number(41);
                           return old;
                         }()}));
  site_.site().WriteFile("KVS/NEXTFILE", "17");
  Received("A", 1);
  Received("B", 4);
  // The second identifier is stored with a leading blank and not in the form StoredCsid makes, so
  // it reads as "unknown CSID".
  Records({ReceiveRecord(StoredCsid("111"), "A", 1), ReceiveRecord(" 222", "B", 4)});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary covers the whole run, 1 + 4 = 5 pages, and does not count the older item.
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "2 documents totaling 5 pages routed")));
  std::vector<ListItem> items = site_.InList();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].item_number(), 42);
  EXPECT_EQ(items[2].item_number(), 43);
  EXPECT_EQ(items[1].file_list(), "INCOMING\\17.dcx");
  EXPECT_EQ(items[2].file_list(), "INCOMING\\18.dcx");
  // The notice says "pages" even for one page; only the console summary has a singular form.
  EXPECT_EQ(items[1].notice_text(), "Fax mail  1 pages received from 111\n");
  EXPECT_EQ(items[2].notice_text(), "Fax mail  4 pages received from unknown CSID\n");
  EXPECT_EQ(site_.site().ReadFile("KVS/NEXTFILE"), "19");
  EXPECT_EQ(site_.Files("KVS/INCOMING"), (std::vector<std::string>{"17.DCX", "18.DCX"}));
}

// One page gives "page" in the summary. The two blanks after the 1 belong to the expected text.
TEST_F(InboundRunTest, OnePageSummary) {
  Received("ONE", 1);
  Records({ReceiveRecord(StoredCsid("5"), "ONE", 1)});
  RunResult r = Mailhub();
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "1  document totaling 1 page routed")));
}

// The run ends with status 255 for want of a service, yet the received fax has already been turned
// into a DCX and announced by then.
TEST_F(InboundRunTest, FaxesAreRoutedEvenWithoutAFaxService) {
  site_.config().services.clear();
  site_.WriteSetup();
  Received("RX", 1);
  Records({ReceiveRecord(StoredCsid("5"), "RX", 1)});
  RunResult r = Mailhub();
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(site_.InList().size(), 1u);
  EXPECT_EQ(site_.Files("KVS/INCOMING"), std::vector<std::string>{"1.DCX"});
}

// The pages may be deleted only when the DCX holds them all. A status of 0 does not prove that: in
// "DCX short" FLIPSET reports success with 2 of 3 pages, and the pages still have to stay.
TEST_F(InboundRunTest, PagesStayInIncomingWhenTheDcxIsNotWhole) {
  const struct {
    const char* what;
    const char* flipset_status;
    const char* limit;  // pages the DCX gets, "" for all
    const char* to;
  } cases[] = {
      {"FLIPSET fails", "140", "", "Administrator"},
      {"DCX short", "0", "2", "Administrator"},
      {"FLIPSET fails, also printed", "140", "", "Both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CfaxSite site;
    RouteSite(&site, c.to, "HPLJ");
    site.SetStatuses("FLIPSET", std::string(c.flipset_status) + "\n");
    if (*c.limit) site.site().WriteFile("CFAX/FLIPSET.LIMIT", c.limit);
    ThreeReceivedPages(&site);
    site.site().WriteFile("CFAX/INCOMING.CFX", ReceiveRecord(StoredCsid("9"), "RX", 3));
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> incoming = site.Files("KVS/INCOMING");
    // The pages are looked up one by one rather than as the full listing, because an incomplete
    // DCX may lie beside them.
    for (const char* page : {"1.001", "1.002", "1.003"}) {
      EXPECT_NE(std::find(incoming.begin(), incoming.end(), page), incoming.end()) << page;
    }
    std::vector<ListItem> items = site.InList();
    ASSERT_EQ(items.size(), 1u);
    // The item names the first kept page, not the DCX, so the administrator is led to the complete
    // fax.
    EXPECT_EQ(items[0].file_list(), "INCOMING\\1.001");
    EXPECT_TRUE(Contains(r.out, "MAILHUB  - Fax 1: no whole DCX (FLIPSET " +
                                    std::string(c.flipset_status) + "), pages kept in INCOMING"));
    // Printing does not depend on the DCX: the pages are queued even though FLIPSET failed, and
    // INCOMING keeps its own set.
    if (std::string(c.to) == "Both") {
      EXPECT_EQ(site.Files("KVS/OUTTRAY"), (std::vector<std::string>{"1.001", "1.002", "1.003"}));
    }
  }
}

TEST_F(InboundRunTest, PageThatCannotLeaveTheBoardIsNamed) {
  Received("RX", 2);
  // The record promises three pages but only two exist, so moving RX.003 must fail.
  Records({ReceiveRecord(StoredCsid("9"), "RX", 3)});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "ERROR : \\CFAX\\RX.003 not moved")));
  // The DCX lacks the page, so the pages that came are kept.
  EXPECT_EQ(site_.Files("KVS/INCOMING"), (std::vector<std::string>{"1.001", "1.002", "1.DCX"}));
  // Two pages of three make the DCX incomplete, so the notice points to the first page file.
  EXPECT_EQ(site_.InList()[0].file_list(), "INCOMING\\1.001");
}

// A fax is queued whole or not at all. 1.002 is already taken in OUTTRAY, so the 1.001 queued
// before it has to be withdrawn again, and the administrator gets a DCX even when the setup says
// only "Printer".
TEST_F(InboundRunTest, FaxThatCannotBeQueuedGoesBackAndToTheAdministrator) {
  const struct {
    const char* to;
  } cases[] = {{"Printer"}, {"Both"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    CfaxSite site;
    RouteSite(&site, c.to, "HPLJ");
    ThreeReceivedPages(&site);
    site.site().WriteFile("KVS/OUTTRAY/1.002", "an older fax's page");
    site.site().WriteFile("CFAX/INCOMING.CFX", ReceiveRecord(StoredCsid("9"), "RX", 3));
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Error submitting 1.002 to print queue.")));
    EXPECT_EQ(site.Files("KVS/OUTTRAY"), std::vector<std::string>{"1.002"});
    // The page in the way belongs to another fax and must be neither overwritten nor removed with
    // the withdrawn ones.
    EXPECT_EQ(site.site().ReadFile("KVS/OUTTRAY/1.002"), "an older fax's page");
    // All three pages went through FLIPSET, including the one that had already been in OUTTRAY.
    EXPECT_EQ(site.Files("CFAX/FLIPPED1"), (std::vector<std::string>{"1.001", "1.002", "1.003"}));
    EXPECT_EQ(site.Files("KVS/INCOMING"), std::vector<std::string>{"1.DCX"});
    EXPECT_EQ(site.InList()[0].file_list(), "INCOMING\\1.dcx");
  }
}

TEST_F(InboundRunTest, NextFileNumbersNeverReuseFilesOfEarlierFaxes) {
  const struct {
    const char* what;
    const char* nextfile;  // nullptr: missing
    std::vector<std::string> existing;
    unsigned taken;
    const char* after;
  } cases[] = {
      {"missing", nullptr, {}, 1, "2"},
      {"no number", "none", {}, 1, "2"},
      {"wraps", "65535", {}, 65535, "0"},
      {"shorter number", "9", {}, 9, "10"},
      {"dcx there", "5", {"5.DCX"}, 6, "7"},
      {"pages there", "5", {"5.001", "6.DCX", "7.004"}, 8, "9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CfaxSite site;
    if (c.nextfile) site.site().WriteFile("KVS/NEXTFILE", c.nextfile);
    for (const std::string& f : c.existing) site.site().WriteFile("KVS/INCOMING/" + f, "old");
    std::string name;
    // This calls the function in the test's own process. NEXTFILE and INCOMING are found because
    // relative names resolve in KVS while the site exists.
    ASSERT_EQ(faxgate::cfax::NextIncomingName(&name), 0);
    EXPECT_EQ(name, "INCOMING\\" + std::to_string(c.taken) + ".001");
    EXPECT_EQ(site.site().ReadFile("KVS/NEXTFILE"), c.after);
    for (const std::string& f : c.existing) {
      EXPECT_EQ(site.site().ReadFile("KVS/INCOMING/" + f), "old");
    }
  }
}

// A base name becomes part of file paths, so path separators, dots, wildcards, empty names and
// names over eight characters are refused. Each refusal is logged and the next record is still
// read.
TEST_F(InboundRunTest, RecordsWithBadBaseNamesAreSkipped) {
  Received("GOOD", 1);
  site_.site().WriteFile("KVS/SECRET.001", "not a fax");
  Records({ReceiveRecord(StoredCsid("1"), "..\\KVS\\S", 1),
           ReceiveRecord(StoredCsid("1"), "A.B", 1), ReceiveRecord(StoredCsid("1"), "NINECHARS", 1),
           ReceiveRecord(StoredCsid("1"), "", 1), ReceiveRecord(StoredCsid("1"), "*", 1),
           ReceiveRecord(StoredCsid("2"), "GOOD", 1)});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* bad : {"..\\KVS\\S", "A.B", "NINECHARS", "", "*"}) {
    std::string text = std::string("Received fax with bad file name \"") + bad + "\" skipped";
    EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", text))) << bad;
    EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), text)) << bad;
  }
  std::vector<ListItem> items = site_.InList();
  ASSERT_EQ(items.size(), 1u);
  // The good fax gets number 1: the five skipped records before it used up no file numbers.
  EXPECT_EQ(items[0].file_list(), "INCOMING\\1.dcx");
  EXPECT_EQ(site_.site().ReadFile("KVS/SECRET.001"), "not a fax");
}

// Records have a fixed length of 53 bytes. The 40 bytes left at the end are not decoded as a
// record, but the whole record before them is still routed.
TEST_F(InboundRunTest, ACutRecordAtTheEndOfTheLogIsNamed) {
  Received("GOOD", 1);
  Received("CUT", 1);
  const std::string cut = ReceiveRecord(StoredCsid("2"), "CUT", 1).substr(0, 40);
  Records({ReceiveRecord(StoredCsid("1"), "GOOD", 1), cut});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = "Receive log ends in a cut record (40 of 53 bytes): skipped";
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", text)));
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), text));
  EXPECT_EQ(site_.InList().size(), 1u);
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "1  document totaling 1 page routed")));
  // No item announces this page, so it has to stay on the board's side where the kept record can
  // still be matched to it.
  EXPECT_TRUE(site_.site().Exists("CFAX/CUT.001"));
  EXPECT_FALSE(site_.site().Exists("CFAX/INCOMING.CFX"));
  // The cut part is kept for the administrator, under a name no pass reads.
  EXPECT_EQ(site_.site().ReadFile("CFAX/BADREC.001"), cut);
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Damaged receive record kept as \\CFAX\\BADREC.001, its pages "
                                                     "left in place")));
}

// INLIST is checked before the first page moves. Otherwise the pages would leave \CFAX with no
// item to announce them, so here the log, the pages and the file number all stay as they were.
TEST_F(InboundRunTest, UnwritableInlistLeavesEverythingInTheBoardDirectory) {
  // The text is too short for a list header, so the pass can neither read this INLIST nor append
  // to it.
  site_.site().WriteFile("KVS/TRANSITLIST/INLIST", "short header");
  std::vector<std::string> pages = Received("RX", 2);
  const std::string record = ReceiveRecord(StoredCsid("9"), "RX", 2);
  Records({record});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  const char* text = "INLIST cannot be written: received faxes left in \\CFAX";
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", text)));
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), text));
  EXPECT_EQ(site_.site().ReadFile("CFAX/INCOMING.CFX"), record);
  EXPECT_TRUE(site_.site().Exists("CFAX/INLOG.CFX"));
  EXPECT_EQ(site_.site().ReadFile("CFAX/RX.001"), pages[0]);
  EXPECT_EQ(site_.site().ReadFile("KVS/TRANSITLIST/INLIST"), "short header");
  EXPECT_TRUE(site_.Files("KVS/INCOMING").empty());
  // No file number was taken either, so a later pass starts as if this one had not run.
  EXPECT_FALSE(site_.site().Exists("KVS/NEXTFILE"));
}

// This failure comes later than a bad INLIST: the list opens, but the disk fills up once the first
// fax is being handled. Routing must stop there rather than move further faxes that could not be
// announced.
TEST_F(InboundRunTest, InlistItemTheDiskCannotTakeStopsTheRouting) {
  Route("Printer", "HPLJ");
  Received("A", 1);
  std::vector<std::string> later = Received("B", 2);
  // The log is kept as one string so that it can be compared whole after the stopped run.
  const std::string log =
      ReceiveRecord(StoredCsid("1"), "A", 1) + ReceiveRecord(StoredCsid("2"), "B", 2);
  site_.site().WriteFile("CFAX/INCOMING.CFX", log);
  site_.site().WriteFile("CFAX/INLOG.CFX", "receiver's log");
  site_.site().WriteFile("KVS/TRANSITLIST/INLIST", faxgate::testing::ListBytes({}));
  // The header fits, the first item does not.
  site_.LimitFileSize(2);
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  // The item does not fit the journal either: it is not put into INLIST.
  const char* text = "The pass journal cannot be written: routing stopped, the rest waits for a later pass";
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", text))) << r.out;
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), text));
  EXPECT_TRUE(site_.InList().empty());
  // The first fax is where the message says; the second is not touched.
  EXPECT_EQ(site_.Files("KVS/OUTTRAY"), std::vector<std::string>{"1.001"});
  EXPECT_EQ(site_.site().ReadFile("CFAX/B.001"), later[0]);
  EXPECT_EQ(site_.site().ReadFile("CFAX/B.002"), later[1]);
  EXPECT_EQ(site_.site().ReadFile("KVS/NEXTFILE"), "2");
  // The receive log stays whole, including the record of the fax already queued, because the next
  // pass needs it to finish that fax.
  EXPECT_EQ(site_.site().ReadFile("CFAX/INCOMING.CFX"), log);
  EXPECT_EQ(site_.site().ReadFile("CFAX/INLOG.CFX"), "receiver's log");
  // The summary is left out, since the stopped run has not announced any fax.
  EXPECT_FALSE(Contains(r.out, "routed"));

  // With room again the next pass finishes the first fax under its number
  // and routes the second: each announced once.
  site_.Unlimit();
  r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<ListItem> items = site_.InList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].notice_text(), "Fax mail  1 pages received from 1\n");
  EXPECT_EQ(items[1].notice_text(), "Fax mail  2 pages received from 2\n");
  // The first fax is still 1.001 and was not queued again as 2.001. Number 2 goes to the second
  // fax, with both its pages.
  EXPECT_EQ(site_.Files("KVS/OUTTRAY"), (std::vector<std::string>{"1.001", "2.001", "2.002"}));
  EXPECT_FALSE(site_.site().Exists("CFAX/INCOMING.CFX"));
}

// Page numbers are three-digit extensions, so a set ends at 999 and both 1000 and 65535 are
// refused. The count 65535 must also appear unsigned in the message, not as -1.
TEST_F(InboundRunTest, RecordsWithImpossiblePageCountsAreSkipped) {
  Route("Printer", "HPLJ");
  Received("GOOD", 999);  // the most a set can have
  Records({ReceiveRecord(StoredCsid("1"), "HUGE", 65535),
           ReceiveRecord(StoredCsid("1"), "OVER", 1000),
           ReceiveRecord(StoredCsid("2"), "GOOD", 999)});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* bad :
       {"\"HUGE\" with bad page count 65535", "\"OVER\" with bad page count 1000"}) {
    std::string text = std::string("Received fax ") + bad + " skipped";
    EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", text))) << bad;
    EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), text)) << bad;
  }
  // Skipped records are refused before any page is tried; otherwise the run would report a missing
  // file for page after page.
  EXPECT_FALSE(Contains(r.out, "not moved"));
  std::vector<ListItem> items = site_.InList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].notice_text(), "Fax mail  999 pages received from 2\n");
  // The largest permitted set arrives complete, so the limit itself is still accepted.
  EXPECT_EQ(site_.Files("KVS/OUTTRAY").size(), 999u);
  EXPECT_TRUE(site_.site().Exists("KVS/OUTTRAY/1.999"));
  EXPECT_EQ(site_.site().ReadFile("KVS/NEXTFILE"), "2");
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "1  document totaling 999 pages routed")));
}

// The third case covers both directories missing at once. Were they not created, the moves would
// fail and the pages would stay in \CFAX with "not moved" messages.
TEST_F(InboundRunTest, MissingIncomingAndOuttrayAreCreated) {
  const struct {
    std::vector<const char*> missing;
  } cases[] = {{{"KVS/INCOMING"}}, {{"KVS/OUTTRAY"}}, {{"KVS/INCOMING", "KVS/OUTTRAY"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing.back());
    CfaxSite site;
    RouteSite(&site, "Both", "HPLJ");
    // This remove deletes a directory only when it is empty, so it has to come before any page is
    // written there.
    for (const char* dir : c.missing) std::filesystem::remove(site.site().Host(dir));
    site.site().WriteFile("CFAX/RX.001", PageBytes(Lines(2, 'b')));
    site.site().WriteFile("CFAX/RX.002", PageBytes(Lines(3, 'b')));
    site.site().WriteFile("CFAX/INCOMING.CFX", ReceiveRecord(StoredCsid("9"), "RX", 2));
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Contains(r.out, "not moved"));
    EXPECT_EQ(site.Files("KVS/INCOMING"), std::vector<std::string>{"1.DCX"});
    EXPECT_EQ(site.Files("KVS/OUTTRAY"), (std::vector<std::string>{"1.001", "1.002"}));
    EXPECT_FALSE(site.site().Exists("CFAX/RX.001"));
    ASSERT_EQ(site.InList().size(), 1u);
    EXPECT_EQ(site.InList()[0].file_list(), "INCOMING\\1.dcx");
  }
}

// Here INCOMING can be neither used nor created, because a plain file has its name. As with an
// unwritable INLIST, this is found before anything moves, and the run still ends with status 0.
TEST_F(InboundRunTest, IncomingThatCannotBeADirectoryRoutesNothing) {
  std::filesystem::remove(site_.site().Host("KVS/INCOMING"));
  site_.site().WriteFile("KVS/INCOMING", "a file in the way");
  std::vector<std::string> pages = Received("RX", 2);
  const std::string record = ReceiveRecord(StoredCsid("9"), "RX", 2);
  Records({record});
  RunResult r = Mailhub();
  ASSERT_EQ(r.status, 0) << r.err;
  const char* text = "INCOMING cannot be created: received faxes left in \\CFAX";
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", text))) << r.out;
  EXPECT_TRUE(Contains(site_.site().ReadFile("KVS/LOG/TRACE.LOG"), text));
  // The record and the pages stay together, so the fax can be routed once the file is out of the
  // way.
  EXPECT_EQ(site_.site().ReadFile("CFAX/INCOMING.CFX"), record);
  EXPECT_TRUE(site_.site().Exists("CFAX/INLOG.CFX"));
  EXPECT_EQ(site_.site().ReadFile("CFAX/RX.001"), pages[0]);
  EXPECT_EQ(site_.site().ReadFile("CFAX/RX.002"), pages[1]);
  EXPECT_TRUE(site_.InList().empty());
  EXPECT_FALSE(site_.site().Exists("KVS/NEXTFILE"));
}

// Stored identifiers normally have each byte's bits reversed and the characters in reverse order,
// and blanks are dropped when decoding. With status -1 the text is taken as it stands. Empty
// bytes, or a blank first in either bit order, give "unknown CSID".
TEST(DecodeCsidTest, ReadableFormOfTheStoredIdentifier) {
  // The literal "\x04" stands apart from "123" because a hex escape takes in all hex digits after
  // it. That byte is a bit-reversed blank, which is also what "9 " stores first.
  const struct {
    std::string stored;
    int16_t status;
    const char* readable;
  } cases[] = {
      {StoredCsid("+41 1 234"), 0, "+411234"},
      {"\x4C\x8C", 0, "12"},  // '2' and '1' bit-reversed, in reverse order
      {StoredCsid("12"), 5, "12"},
      {"ABC", -1, "ABC"},
      {"", 0, "unknown CSID"},
      {" 123", 0, "unknown CSID"},
      {"\x04"
       "123",
       0, "unknown CSID"},
      {StoredCsid("9 "), 0, "unknown CSID"},
  };
  for (const auto& c : cases) {
    // A full record is built and decoded here, so the place of the identifier and the status
    // within it is tested too.
    std::string bytes = ReceiveRecord(c.stored, "X", 1, c.status);
    faxgate::cfax::ReceiveRecord record =
        faxgate::cfax::DecodeReceiveRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
    EXPECT_EQ(faxgate::cfax::DecodeCsid(record), c.readable) << c.readable;
  }
}

}  // namespace
