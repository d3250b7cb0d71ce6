// Received faxes routed in whole passes: INCOMING\, OUTTRAY\, the DCX file
// and the INLIST items.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/endian.h"
#include "gammalink/queue_record_format.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

using gammalink::QueueRecord;
using Words = std::vector<std::string>;

std::string Queue(const std::vector<QueueRecord>& records) {
  std::string bytes;
  for (const QueueRecord& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  return bytes;
}

// The format must take exactly two ints. A result longer than 63 characters would be cut, not
// written past the buffer.
std::string Name(const char* format, int a, int b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// Page p of board fax n: a content of its own, and a size of its own.
std::string PageContent(int fax, int p) { return Name("fax %d page %d ", fax, p) + std::string(p, '.'); }

class InboundTest : public ::testing::Test {
 protected:
  // Most tests want both printing and mail items. Setup is separate so that a test can write the
  // setup files again with another routing between two passes over the same site.
  void SetUp() { Setup("Both"); }
  void Setup(const std::string& routing) {
    tools::SetupConfig setup = GammaSite::DefaultSetup();
    setup.admin.incoming_fax_to = routing;
    g_.WriteSetup(setup);
  }
  // A fax of the board: its pages in \GAMMA\RECV\ and its record.
  QueueRecord Received(int fax, int pages, const std::string& csid = "  +41 22 333 44 55") {
    // All pages are written, but the record names only page 1 and gives a count, so the pass has
    // to form the names of the other pages by counting up the P number.
    for (int p = 1; p <= pages; ++p) g_.Write(Name("GAMMA/RECV/A%03dP%03d.TIF", fax, p), PageContent(fax, p));
    QueueRecord r;
    r.set_user("PALLEX");
    r.set_received_file(Name("C:\\GAMMA\\RECV\\A%03dP%03d.TIF", fax, 1));
    r.set_pages_received(static_cast<uint16_t>(pages));
    r.set_remote_csid(csid);
    return r;
  }
  GammaSite g_;
};

TEST_F(InboundTest, ThreePagesForBothBecomeOneDcxAndPrintQueuePages) {
  g_.Board("Q2.GFQ", Queue({Received(7, 3)}));
  g_.Board("A002P001.TIF.PAGES", "3");  // the PCX pages of the fax
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0) << r.out;

  auto faxc = g_.CallsOf("FAXC.EXE");
  ASSERT_EQ(faxc.size(), 3u);
  // The three steps form a chain in which each output is the next input. The first input is still
  // the board's TIFF page, already stored under the local number 002 with the extension DCX.
  EXPECT_EQ(faxc[0], (Words{"FAXC.EXE", "-e", "-v1", "C:\\KVS\\INCOMING\\A002P001.DCX", "C:\\KVS\\incoming\\fax001.tif"}));
  EXPECT_EQ(faxc[1], (Words{"FAXC.EXE", "-e", "-v0", "-y1", "C:\\KVS\\incoming\\fax001.tif",
                            "C:\\KVS\\INCOMING\\A002P001.tif"}));
  EXPECT_EQ(faxc[2], (Words{"FAXC.EXE", "-b0", "C:\\KVS\\INCOMING\\A002P001.tif", "C:\\KVS\\INCOMING\\A002P001.pcx"}));

  // The DCX file: table of three pages, then the PCX pages in order.
  std::string pages[3];
  std::string expected;
  unsigned char entry[4];
  dos::EncodeU32(entry, 987654321);
  expected.append(reinterpret_cast<char*>(entry), 4);
  // The first page starts after the 4-byte signature, three 4-byte offsets and the 4-byte zero
  // that ends the table: 4 + 12 + 4 = 20. Each page text has 23 bytes, so the offsets are 20, 43
  // and 66.
  uint32_t at = 20;
  for (int p = 0; p < 3; ++p) {
    pages[p] = "page " + std::to_string(p + 1) + " of A002P001.TIF\n";
    dos::EncodeU32(entry, at);
    expected.append(reinterpret_cast<char*>(entry), 4);
    at += static_cast<uint32_t>(pages[p].size());
  }
  expected.append(4, '\0');
  for (const std::string& p : pages) expected += p;
  // The finished file is named after its size in bytes, here 20 + 3 * 23 = 89, which gives 89.DCX.
  // The name with the local number must be gone afterwards.
  const std::string dcx_name = "INCOMING\\" + std::to_string(expected.size()) + ".DCX";
  EXPECT_EQ(g_.Read("KVS/INCOMING/" + std::to_string(expected.size()) + ".DCX"), expected);
  EXPECT_FALSE(g_.Exists("KVS/INCOMING/A002P001.DCX"));
  // The DCX holds every page: the single copies are not kept.
  EXPECT_FALSE(g_.Exists("KVS/INCOMING/A002P002.DCX"));
  EXPECT_FALSE(g_.Exists("KVS/INCOMING/A002P003.DCX"));

  for (int p = 1; p <= 3; ++p) {
    // Print pages keep the board's number 7 and the bytes it received. The local number 2 is used
    // only for the files in INCOMING.
    EXPECT_EQ(g_.Read(Name("KVS/OUTTRAY/A%03dP%03d.TIF", 7, p)), PageContent(7, p));
    EXPECT_FALSE(g_.Exists(Name("GAMMA/RECV/A%03dP%03d.TIF", 7, p)));
  }
  // The counter holds the last number used, not the next one. With no counter file the first fax
  // gets 2.
  EXPECT_EQ(g_.Read("KVS/NEXTFILE"), "2");

  std::vector<ListItem> items = g_.InList();
  ASSERT_EQ(items.size(), 1u);
  const ListItem& item = items[0];
  EXPECT_EQ(item.item_number(), 1);
  EXPECT_EQ(item.attempts_left(), 1);
  EXPECT_EQ(item.event_number(), 0);
  EXPECT_EQ(item.service(), "FAX");
  EXPECT_EQ(item.file_list(), dcx_name);
  EXPECT_EQ(item.sender(), "( )");
  EXPECT_EQ(item.fax_number(), "( )");
  EXPECT_EQ(item.recipient(), "GATEADMIN");
  // The CSID in the record starts with two blanks, which the notice and the console line leave
  // out.
  EXPECT_EQ(item.notice_text(), "3 page fax received from CSID +41 22 333 44 55");
  EXPECT_EQ(item.text(kAuxAddress1Field), "( )");
  EXPECT_EQ(item.text(kAuxAddress2Field), "( )");
  EXPECT_EQ(item.fax_options(), "( )");
  EXPECT_EQ(item.status(), kStatusPending);
  EXPECT_EQ(item.due_time(), 0);
  EXPECT_GT(item.created_time(), 0);
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", "3 page fax from CSID +41 22 333 44 55 queued to GATEADMIN.\n")),
            std::string::npos)
      << r.out;
  std::string trace = g_.Read("KVS/LOG/TRACE.LOG");
  EXPECT_NE(trace.find(" TO: GATEADMIN\r\n\r\n 3 page fax received from CSID +41 22 333 44 55\r\n"),
            std::string::npos)
      << trace;
}

TEST_F(InboundTest, KeptTiffPagesAreAnnouncedTenPerItem) {
  struct Case {
    int pages;
    std::vector<std::pair<int, int>> items;  // first and last page of each
  };
  // With /t no DCX is built and an item lists at most ten pages, so 25 pages need three items: 1
  // to 10, 11 to 20 and 21 to 25.
  for (const Case& c : {Case{3, {{1, 3}}}, Case{25, {{1, 10}, {11, 20}, {21, 25}}}}) {
    GammaSite g;
    tools::SetupConfig setup = GammaSite::DefaultSetup();
    g.WriteSetup(setup);
    std::string queue;
    QueueRecord r;
    r.set_received_file("C:\\GAMMA\\RECV\\A040P001.TIF");
    r.set_pages_received(static_cast<uint16_t>(c.pages));
    // A CSID of blanks alone counts as unknown.
    r.set_remote_csid("   ");
    for (int p = 1; p <= c.pages; ++p) g.Write(Name("GAMMA/RECV/A%03dP%03d.TIF", 40, p), PageContent(40, p));
    g.Board("Q2.GFQ", Queue({r}));
    ASSERT_EQ(g.Mailhub({"/t"}).status, 0);
    EXPECT_TRUE(g.CallsOf("FAXC.EXE").empty());
    std::vector<ListItem> items = g.InList();
    ASSERT_EQ(items.size(), c.items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].item_number(), static_cast<int>(i + 1));
      std::string files;
      for (int p = c.items[i].first; p <= c.items[i].second; ++p) {
        if (!files.empty()) files += ",";
        // Page sizes differ because PageContent adds as many dots as the page number: page 1 of
        // fax 40 has 14 + 1 = 15 bytes and page 10 has 15 + 10 = 25. Equal sizes would make the
        // expected names collide.
        files += "INCOMING\\" + std::to_string(PageContent(40, p).size()) + ".DCX";
        EXPECT_EQ(g.Read("KVS/INCOMING/" + std::to_string(PageContent(40, p).size()) + ".DCX"), PageContent(40, p));
      }
      EXPECT_EQ(items[i].file_list(), files);
      std::string notice = std::to_string(c.pages) + " page fax received from unknown CSID";
      // Every item gives the page count of the whole fax. The line with its own range is added
      // only when the fax is spread over several items.
      if (c.pages > 10) {
        notice += "|  This message contains only pages " + std::to_string(c.items[i].first) + " thru " +
                  std::to_string(c.items[i].second);
      }
      EXPECT_EQ(items[i].notice_text(), notice);
    }
  }
}

TEST_F(InboundTest, RoutingSettingDecidesPrintPagesAndItems) {
  struct Case {
    const char* routing;
    bool printed;
    size_t items;
  };
  // The setting is matched without regard to case, and words after it do not matter: "BOTH of
  // them" prints and makes an item. "Printer" prints and makes none, while "administrator" makes
  // an item and prints nothing.
  for (const Case& c : {Case{"Printer", true, 0}, Case{"administrator", false, 1}, Case{"", false, 1},
                        Case{"BOTH of them", true, 1}}) {
    GammaSite g;
    tools::SetupConfig setup = GammaSite::DefaultSetup();
    setup.admin.incoming_fax_to = c.routing;
    g.WriteSetup(setup);
    QueueRecord r;
    r.set_received_file("C:\\GAMMA\\RECV\\A009P001.TIF");
    r.set_pages_received(3);
    for (int p = 1; p <= 3; ++p) g.Write(Name("GAMMA/RECV/A%03dP%03d.TIF", 9, p), PageContent(9, p));
    g.Board("Q2.GFQ", Queue({r}));
    g.Board("A002P001.TIF.PAGES", "3");
    ASSERT_EQ(g.Mailhub().status, 0);
    for (int p = 1; p <= 3; ++p) {
      EXPECT_EQ(g.Exists(Name("KVS/OUTTRAY/A%03dP%03d.TIF", 9, p)), c.printed) << c.routing;
      // Whatever the routing, the board's own page is gone once the fax has been handled.
      EXPECT_FALSE(g.Exists(Name("GAMMA/RECV/A%03dP%03d.TIF", 9, p))) << c.routing;
    }
    std::vector<ListItem> items = g.InList();
    ASSERT_EQ(items.size(), c.items) << c.routing;
    if (!items.empty()) {
      EXPECT_EQ(items[0].notice_text(), "3 page fax received from unknown CSID");
      std::string file = items[0].file_list();
      EXPECT_EQ(file.find(','), std::string::npos);
      std::string host = "KVS/INCOMING/" + file.substr(std::string("INCOMING\\").size());
      // These are the low-to-high bytes of 987654321, or 0x3ADE68B1, the signature of a DCX file.
      // They show that the item names the combined file and not a single TIFF page under a DCX
      // name.
      EXPECT_EQ(g.Read(host).substr(0, 4), "\xB1\x68\xDE\x3A") << file;
    }
  }
}

TEST_F(InboundTest, LocalNumbersWrapAndSkipFilesAnEarlierFaxLeft) {
  struct Case {
    const char* nextfile;  // nullptr: none yet
    std::vector<std::string> left;
    std::string local;
    std::string counter;
  };
  // The search starts after the stored number and goes from 999 back to 2, so 1 is not used. In
  // the last case 999 is taken, and 2 is taken as well because a leftover of any page blocks its
  // number, which leaves 3.
  const std::vector<Case> cases = {
      {nullptr, {}, "002", "2"},
      {"999", {}, "002", "2"},
      {"41", {}, "042", "42"},
      {"998", {"A999P001.DCX", "A002P004.DCX"}, "003", "3"},
  };
  for (const Case& c : cases) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    if (c.nextfile) g.Write("KVS/NEXTFILE", c.nextfile);
    for (const std::string& f : c.left) g.Write("KVS/INCOMING/" + f, "earlier fax " + f);
    QueueRecord r;
    r.set_received_file("C:\\GAMMA\\RECV\\A005P001.TIF");
    r.set_pages_received(1);
    g.Write("GAMMA/RECV/A005P001.TIF", "x");
    g.Board("Q2.GFQ", Queue({r}));
    g.Board("A" + c.local + "P001.TIF.RC", "0");
    ASSERT_EQ(g.Mailhub().status, 0);
    auto faxc = g.CallsOf("FAXC.EXE");
    ASSERT_FALSE(faxc.empty());
    // Word 3 is the input of the first FAXC step, after the program name and two switches, and so
    // shows the local number chosen.
    EXPECT_EQ(faxc[0][3], "C:\\KVS\\INCOMING\\A" + c.local + "P001.DCX") << c.local;
    EXPECT_EQ(g.Read("KVS/NEXTFILE"), c.counter);
    for (const std::string& f : c.left) EXPECT_EQ(g.Read("KVS/INCOMING/" + f), "earlier fax " + f);
  }
}

TEST_F(InboundTest, FaxFindsNoLocalNumberWhenEveryOneHoldsAnEarlierFax) {
  // Fills the whole range from 2 to 999 that local numbers are drawn from.
  for (int n = 2; n <= 999; ++n) g_.Write(Name("KVS/INCOMING/A%03dP%03d.DCX", n, 1), "earlier");
  g_.Board("Q2.GFQ", Queue({Received(5, 1)}));
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(g_.InList().empty());
  EXPECT_TRUE(g_.CallsOf("FAXC.EXE").empty());
  EXPECT_EQ(g_.Read("GAMMA/RECV/A005P001.TIF"), PageContent(5, 1));
  // The routing is "Both", yet nothing is printed either: without a local number the fax is left
  // whole for a later pass instead of being half handled.
  EXPECT_FALSE(g_.Exists("KVS/OUTTRAY/A005P001.TIF"));
  for (int n : {2, 500, 999}) EXPECT_EQ(g_.Read(Name("KVS/INCOMING/A%03dP%03d.DCX", n, 1)), "earlier");
  const std::string note =
      "No free local number in INCOMING: the fax in C:\\GAMMA\\RECV\\A005P001.TIF stays where the board put it";
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", note)), std::string::npos) << r.out;
  EXPECT_NE(g_.Read("KVS/LOG/TRACE.LOG").find("\r\n " + note + "\r\n"), std::string::npos);
}

TEST_F(InboundTest, FailedDcxLeavesSinglePagesAndErrorsAreNamed) {
  QueueRecord r = Received(11, 2, "");
  r.set_result_code(3940);
  g_.Board("Q2.GFQ", Queue({r}));
  // The control file is keyed by the input of the first step. Its status 7 ends the chain, so the
  // single call counted below is the proof that no later step ran on a missing file.
  g_.Board("A002P001.DCX.RC", "7");  // the first FAXC step fails
  RunResult run = g_.Mailhub();
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(g_.CallsOf("FAXC.EXE").size(), 1u);
  std::vector<ListItem> items = g_.InList();
  ASSERT_EQ(items.size(), 1u);
  std::string s1 = std::to_string(PageContent(11, 1).size());
  std::string s2 = std::to_string(PageContent(11, 2).size());
  // The pages have 15 and 16 bytes, so the item lists 15.DCX and then 16.DCX. The order of the
  // list is the page order.
  EXPECT_EQ(items[0].file_list(), "INCOMING\\" + s1 + ".DCX,INCOMING\\" + s2 + ".DCX");
  EXPECT_EQ(items[0].notice_text(), "2 page fax received from unknown CSID|Error 3940 - Remote fax disconnected");
  EXPECT_NE(run.out.find(ConsoleLine("MAILHUB", "2 page fax from unknown CSID queued to GATEADMIN.\nError 3940 - "
                                                "Remote fax disconnected\n")),
            std::string::npos)
      << run.out;
}

TEST_F(InboundTest, PcxPagesAnEarlierFaxLeftDoNotJoinTheDcx) {
  // An earlier fax of local number 2 had four pages; its DCX has gone to
  // the mail side, its PCX work pages are still there.
  for (int p = 1; p <= 4; ++p) g_.Write(Name("KVS/INCOMING/A%03dP%03d.PCX", 2, p), "earlier fax page");
  g_.Board("Q2.GFQ", Queue({Received(8, 2)}));
  // The converter overwrites PCX pages 1 and 2 only. Pages 3 and 4 of the earlier fax would still
  // match by name if the DCX were built from whatever is found.
  g_.Board("A002P001.TIF.PAGES", "2");
  ASSERT_EQ(g_.Mailhub().status, 0);
  std::vector<ListItem> items = g_.InList();
  ASSERT_EQ(items.size(), 1u);
  std::string file = items[0].file_list();
  std::string dcx = g_.Read("KVS/INCOMING/" + file.substr(std::string("INCOMING\\").size()));
  const std::string page1 = "page 1 of A002P001.TIF\n";
  const std::string page2 = "page 2 of A002P001.TIF\n";
  // Two pages need 4 + 2 * 4 + 4 = 16 bytes before the first page. The check stops the test before
  // substr could throw on a shorter file.
  ASSERT_GE(dcx.size(), 16u) << file;
  EXPECT_EQ(dcx.substr(12, 4), std::string(4, '\0'));  // the table ends after two pages
  EXPECT_EQ(dcx.substr(16), page1 + page2);
  EXPECT_EQ(dcx.find("earlier fax"), std::string::npos);
}

TEST_F(InboundTest, PageCopiesStayWhenTheDcxLacksPages) {
  g_.Board("Q2.GFQ", Queue({Received(13, 3)}));
  // The converter gives two PCX pages for a fax of three. The single copies may be deleted only
  // when the DCX holds the whole fax, so pages 2 and 3 both stay, even though page 2 is in the
  // DCX.
  g_.Board("A002P001.TIF.PAGES", "2");
  ASSERT_EQ(g_.Mailhub().status, 0);
  EXPECT_EQ(g_.Read("KVS/INCOMING/A002P002.DCX"), PageContent(13, 2));
  EXPECT_EQ(g_.Read("KVS/INCOMING/A002P003.DCX"), PageContent(13, 3));
  ASSERT_EQ(g_.InList().size(), 1u);
}

TEST_F(InboundTest, FaxOfMoreThan51PagesIsAnnouncedAsSinglePages) {
  g_.Board("Q2.GFQ", Queue({Received(12, 52)}));
  g_.Board("A002P001.TIF.PAGES", "52");
  ASSERT_EQ(g_.Mailhub().status, 0);
  // The control file would let a conversion write 52 PCX pages. Neither the first nor the last may
  // be left behind.
  EXPECT_FALSE(g_.Exists("KVS/INCOMING/A002P001.PCX"));
  EXPECT_FALSE(g_.Exists("KVS/INCOMING/A002P052.PCX"));
  std::vector<ListItem> items = g_.InList();
  // At ten pages an item, 52 pages take five full items and a sixth with pages 51 and 52.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_NE(items[5].notice_text().find("|  This message contains only pages 51 thru 52"), std::string::npos);
  // Page 1 is still the board's page, not a DCX file.
  EXPECT_EQ(g_.Read("KVS/INCOMING/" + std::to_string(PageContent(12, 1).size()) + ".DCX"), PageContent(12, 1));
}

TEST_F(InboundTest, SameSizedPagesKeepTheirInboundNames) {
  QueueRecord r;
  r.set_received_file("C:\\GAMMA\\RECV\\B001P001.TIF");
  r.set_pages_received(2);
  g_.Write("GAMMA/RECV/B001P001.TIF", "same");
  g_.Write("GAMMA/RECV/B001P002.TIF", "size");
  g_.Board("Q2.GFQ", Queue({r}));
  ASSERT_EQ(g_.Mailhub({"/t"}).status, 0);
  std::vector<ListItem> items = g_.InList();
  ASSERT_EQ(items.size(), 1u);
  // Both pages have 4 bytes. Page 1 takes 4.DCX first, and page 2 keeps its inbound name so as not
  // to overwrite it. That name has the board's letter B with the local number 002 in place of 001.
  EXPECT_EQ(items[0].file_list(), "INCOMING\\4.DCX,INCOMING\\B002P002.DCX");
  EXPECT_EQ(g_.Read("KVS/INCOMING/B002P002.DCX"), "size");
}

TEST_F(InboundTest, RecordsThatNameNoBoardPageAreSkipped) {
  g_.Write("KVS/SETUP/SECRET.TIF", "secret");
  std::vector<QueueRecord> records;
  // Each path breaks one rule: a directory outside \GAMMA\, a way out of it through "..", a file
  // name that is not a page name, and another drive. Routing moves the named file, so such a
  // record could take away a file of the site.
  for (const char* path : {"C:\\KVS\\SETUP\\SECRET.TIF", "C:\\GAMMA\\..\\KVS\\SETUP\\A001P001.TIF",
                           "C:\\GAMMA\\RECV\\ADM.WDP", "D:\\GAMMA\\A001P001.TIF"}) {
    QueueRecord r;
    r.set_received_file(path);
    r.set_pages_received(1);
    records.push_back(r);
  }
  QueueRecord skipped = Received(21, 1);
  // The path of this record is good, but state 8 makes the pass leave the fax alone: its page
  // stays in RECV and no item is made.
  skipped.set_receive_state(8);
  records.push_back(skipped);
  records.push_back(Received(22, 1));  // still routed after the others
  g_.Board("Q2.GFQ", Queue(records));
  RunResult r = g_.Mailhub({"/t"});
  ASSERT_EQ(r.status, 0);
  std::vector<ListItem> items = g_.InList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].file_list(), "INCOMING\\" + std::to_string(PageContent(22, 1).size()) + ".DCX");
  EXPECT_TRUE(g_.Exists("GAMMA/RECV/A021P001.TIF"));
  EXPECT_EQ(g_.Read("KVS/SETUP/SECRET.TIF"), "secret");
  const std::string note = "Received fax record names C:\\KVS\\SETUP\\SECRET.TIF, not a board page: skipped";
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", note)), std::string::npos) << r.out;
  EXPECT_NE(g_.Read("KVS/LOG/TRACE.LOG").find(" TO ADMIN: GATEADMIN\r\n\r\n " + note + "\r\n"), std::string::npos);
  // Refused and skipped records use up no local number, so fax 22, the last in the queue, gets 2.
  EXPECT_EQ(g_.Read("KVS/NEXTFILE"), "2");
  // Each refused record is kept for the administrator, in order.
  for (int i = 0; i < 4; ++i) {
    const std::string name = "BADREC.00" + std::to_string(i + 1);
    // The string is built from the iterators, so zero bytes count and the whole record is
    // compared.
    EXPECT_EQ(g_.Read("KVS/" + name), std::string(records[i].bytes.begin(), records[i].bytes.end())) << name;
    EXPECT_NE(r.out.find("Damaged receive record kept as " + name), std::string::npos) << r.out;
  }
}

TEST_F(InboundTest, RecordsOfMoreThan999PagesAreSkipped) {
  // 65535 is the count -1 of a signed reading.
  for (int pages : {1000, 3000, 65535}) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    QueueRecord bad;
    bad.set_received_file("C:\\GAMMA\\RECV\\A030P001.TIF");
    // The count is a 16-bit unsigned field. All three values fit, and the note below must show
    // 65535 as such and not as -1.
    bad.set_pages_received(static_cast<uint16_t>(pages));
    g.Write("GAMMA/RECV/A030P001.TIF", "page one");
    QueueRecord good;
    good.set_received_file("C:\\GAMMA\\RECV\\A031P001.TIF");
    good.set_pages_received(1);
    g.Write("GAMMA/RECV/A031P001.TIF", "good");
    g.Board("Q2.GFQ", Queue({bad, good}));
    RunResult r = g.Mailhub({"/t"});
    ASSERT_EQ(r.status, 0);
    std::vector<ListItem> items = g.InList();
    ASSERT_EQ(items.size(), 1u) << pages;
    EXPECT_EQ(items[0].file_list(), "INCOMING\\4.DCX");
    EXPECT_EQ(items[0].notice_text(), "1 page fax received from unknown CSID");
    // The page of the refused record stays with the board, while the good record behind it is
    // still routed.
    EXPECT_EQ(g.Read("GAMMA/RECV/A030P001.TIF"), "page one");
    EXPECT_FALSE(g.Exists("KVS/OUTTRAY/A030P001.TIF"));
    EXPECT_EQ(g.Read("KVS/NEXTFILE"), "2");
    const std::string note = "Received fax record of C:\\GAMMA\\RECV\\A030P001.TIF gives " + std::to_string(pages) +
                             " pages: skipped";
    EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", note)), std::string::npos) << r.out;
    EXPECT_NE(g.Read("KVS/LOG/TRACE.LOG").find(" TO ADMIN: GATEADMIN\r\n\r\n " + note + "\r\n"),
              std::string::npos);
  }
}

TEST_F(InboundTest, InlistThatCannotTakeItemsLeavesTheFaxesWithTheBoard) {
  g_.Board("Q2.GFQ", Queue({Received(7, 1)}));
  g_.Write("KVS/TRANSITLIST/INLIST", "bad");
  RunResult r = g_.Mailhub();
  ASSERT_EQ(r.status, 0);
  // The last word of a copier call is its output file. Other queues may be copied, but not the
  // receive queue: copying with -p1 also removes the source, and the faxes would be lost with no
  // INLIST to take them.
  for (const auto& call : g_.CallsOf("GFQFLUSH.EXE")) EXPECT_NE(call.back(), "RECV.GFQ");
  EXPECT_TRUE(g_.Exists("BOARD/Q2.GFQ"));
  EXPECT_TRUE(g_.Exists("GAMMA/RECV/A007P001.TIF"));
  // The unreadable list is left as it is, neither replaced nor cut.
  EXPECT_EQ(g_.Read("KVS/TRANSITLIST/INLIST"), "bad");
  const std::string note = "INLIST cannot be opened: received faxes stay with the board for a later pass";
  EXPECT_NE(r.out.find(ConsoleLine("MAILHUB", note)), std::string::npos) << r.out;
  EXPECT_NE(g_.Read("KVS/LOG/TRACE.LOG").find("\r\n " + note + "\r\n"), std::string::npos);

  // Printer routing needs no INLIST: the fax is printed.
  Setup("Printer");
  // The second pass finds the same queue and page again, which also shows that the first one took
  // nothing from the board.
  ASSERT_EQ(g_.Mailhub({"/t"}).status, 0);
  EXPECT_TRUE(g_.Exists("KVS/OUTTRAY/A007P001.TIF"));
}

}  // namespace
}  // namespace faxgate::testing
