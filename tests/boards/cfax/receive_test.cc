// "cfax-board receive": the set it stores in \CFAX\ and the receive record
// it appends to both receive logs, byte for byte and as the pass reads it.
#include "boards/cfax/receive.h"

#include <gtest/gtest.h>

#include "cfax/inbound_routing.h"
#include "cfax/receive_record_format.h"
#include "dos/clock.h"
#include "tests/boards/cfax/board_site.h"

namespace {

using faxgate::boards::FaxPage;
using faxgate::cfax::DecodeCsid;
using faxgate::cfax::DecodeReceiveRecord;
using faxgate::cfax::ReceiveRecord;
using faxgate::testing::BoardSite;
using faxgate::testing::Picture;
using faxgate::testing::RunResult;
using faxgate::testing::TestPicture;

// Stores received faxes with the cfax-board program and checks the page files and the 53-byte
// records it adds to INCOMING.CFX and INLOG.CFX. Receive runs the program on files placed in the
// site beforehand, and Records cuts a log into decoded records. Some tests look at raw bytes as
// well, because a decoder that shared a mistake with the writer would hide it. The CSID test runs
// no program and calls the encoding functions directly.
class ReceiveTest : public ::testing::Test {
 protected:
  RunResult Receive(const std::string& csid, const std::vector<std::string>& files) {
    std::vector<std::string> args = {"receive", "--csid", csid};
    for (const std::string& f : files) args.push_back(site_.site().Host(f));
    return site_.Run("cfax-board", args);
  }
  std::vector<ReceiveRecord> Records(const std::string& log) {
    const std::string bytes = site_.site().ReadFile("CFAX/" + log);
    // A log of whole records divides evenly by 53. If it does not, the test fails but goes on, and
    // the loop's bound leaves the odd tail unread.
    EXPECT_EQ(bytes.size() % 53, 0u);
    std::vector<ReceiveRecord> records;
    for (size_t at = 0; at + 53 <= bytes.size(); at += 53) {
      records.push_back(
          DecodeReceiveRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
    }
    return records;
  }
  BoardSite site_;
};

TEST_F(ReceiveTest, StoresTheSetAndRecordsItInBothLogs) {
  const Picture picture = TestPicture(400, 150);
  site_.WritePcx("IN/PIC.PCX", picture, 196);
  site_.site().WriteFile("IN/NOTE.TXT", "Page one\fPage two\r\n");
  const dos::LocalTime before = dos::CurrentLocalTime();
  RunResult r = Receive("+41 1 555 12 12", {"IN/PIC.PCX", "IN/NOTE.TXT"});
  ASSERT_EQ(r.status, 0) << r.err;

  // Both logs hold the same 53 bytes.
  const std::string incoming = site_.site().ReadFile("CFAX/INCOMING.CFX");
  ASSERT_EQ(incoming.size(), 53u);
  EXPECT_EQ(site_.site().ReadFile("CFAX/INLOG.CFX"), incoming);
  const auto* b = reinterpret_cast<const unsigned char*>(incoming.data());
  ReceiveRecord rec = DecodeReceiveRecord(b);
  EXPECT_EQ(rec.base_name, "FAX00001");
  // One page from the picture and two from the note, which its form feed splits.
  EXPECT_EQ(rec.pages, 3);
  EXPECT_EQ(rec.status, 0);
  EXPECT_EQ(rec.time[6], before.year);
  EXPECT_EQ(rec.time[3], before.month);
  EXPECT_LE(rec.time[0], 23);
  // The name field ends in NULs, the CSID field too.
  EXPECT_EQ(std::string(incoming.substr(35, 10)), std::string("FAX00001\0\0", 10));
  // The CSID field starts at byte 14 and holds twenty characters, so its closing NUL is byte 34,
  // right before the name field at 35.
  EXPECT_EQ(incoming[14 + 20], '\0');
  // The pass reads the CSID without its blanks.
  EXPECT_EQ(DecodeCsid(rec), "+4115551212");

  // The pages: the picture's pixels, then the two text pages.
  std::vector<FaxPage> pages;
  faxgate::Result read = faxgate::boards::ReadCfaxSet(site_.site().Host("CFAX/FAX00001"), &pages);
  ASSERT_TRUE(read.ok()) << read.what();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_TRUE(faxgate::testing::HoldsPicture(pages[0], picture));
  EXPECT_GT(faxgate::testing::Ink(pages[1]), 100);
  EXPECT_GT(faxgate::testing::Ink(pages[2]), 100);
  uint32_t size = 0;
  for (const char* f : {"CFAX/FAX00001.001", "CFAX/FAX00001.002", "CFAX/FAX00001.003"})
    size += static_cast<uint32_t>(site_.site().ReadFile(f).size());
  // The record's size is the sum of the bytes of all three page files, not that of the files
  // handed in.
  EXPECT_EQ(rec.size, size);
}

TEST_F(ReceiveTest, ALaterFaxTakesTheNextNameAndIsAppended) {
  site_.site().WriteFile("IN/A.TXT", "first\r\n");
  ASSERT_EQ(Receive("111", {"IN/A.TXT"}).status, 0);
  // A set already in \CFAX\ keeps its name too.
  site_.site().WriteFile("CFAX/FAX00002.001", faxgate::testing::PageBytes("b"));
  // FAX00002 is in no log, so the program has to look at the page files too when it picks a name.
  // Going by the logs alone it would overwrite that set.
  ASSERT_EQ(Receive("222", {"IN/A.TXT"}).status, 0);
  std::vector<ReceiveRecord> records = Records("INCOMING.CFX");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].base_name, "FAX00001");
  EXPECT_EQ(records[1].base_name, "FAX00003");
  EXPECT_EQ(DecodeCsid(records[1]), "222");
  EXPECT_EQ(Records("INLOG.CFX").size(), 2u);
}

TEST_F(ReceiveTest, CsidIsStoredAsThePassDecodesIt) {
  const struct {
    std::string given;
    std::string decoded;
  } cases[] = {
      {"0041 1 555", "00411555"},
      // A trailing blank would store a 0x04 first, which reads as unknown.
      {"555 1234 ", "5551234"},
      {"", "unknown CSID"},
      {"   ", "unknown CSID"},
      // Twenty characters are all a station id holds.
      {"123456789012345678901234", "12345678901234567890"},
  };
  for (const auto& c : cases) {
    ReceiveRecord rec;
    // The given text passes through StoredCsid, the 53 encoded bytes and back, so a case fails if
    // any of these steps disagrees with DecodeCsid.
    rec.csid = faxgate::boards::cfax::StoredCsid(c.given);
    unsigned char bytes[53];
    faxgate::cfax::EncodeReceiveRecord(rec, bytes);
    EXPECT_EQ(DecodeCsid(DecodeReceiveRecord(bytes)), c.decoded) << "'" << c.given << "'";
  }
  // Pins the stored form itself, which a round trip cannot: 'A' is 0x41, 01000001, and with its
  // bits in reverse order 10000010, 0x82. A blank, 0x20, becomes 0x04 in the same way.
  EXPECT_EQ(faxgate::boards::cfax::StoredCsid("A"), std::string(1, '\x82'));
}

TEST_F(ReceiveTest, WaitsItsTurnOnASiteInUse) {
  // Another program holds the site: the fax is not stored behind its back.
  site_.site().WriteFile("IN/A.TXT", "first\r\n");
  // flock holds the lock file while the command runs, and -o keeps the lock's descriptor from
  // being handed down to cfax-board. With a wait of 0 the program gives up at once, and flock
  // passes its status 75 on.
  const std::string cmd =
      "flock -o " + faxgate::testing::ShellQuote(site_.site().Host("KVS/FAXGATE.LCK")) +
      " env FAXGATE_LOCK_WAIT=0 " +
      faxgate::testing::ShellQuote(std::string(FAXGATE_BIN_DIR) + "/cfax-board") +
      " receive --csid 1 " + faxgate::testing::ShellQuote(site_.site().Host("IN/A.TXT")) +
      " </dev/null";
  RunResult r = faxgate::testing::RunShellCommand(site_.site(), cmd);
  EXPECT_EQ(r.status, 75) << r.err;
  EXPECT_FALSE(site_.site().Exists("CFAX/INCOMING.CFX"));
  // The lock went with the flock process, so the same fax must now be stored.
  EXPECT_EQ(Receive("1", {"IN/A.TXT"}).status, 0);
}

TEST_F(ReceiveTest, AFileThatGivesNoPagesStoresNothing) {
  site_.site().WriteFile("IN/A.TXT", "first\r\n");
  // Seven bytes that begin like a PCX but end far inside its 128-byte header. A.TXT comes before
  // it and is good, so this case shows that no page is kept until all files have been read.
  site_.site().WriteFile("IN/BAD.PCX", std::string("\x0A\x05\x01\x01", 4) + "cut");
  const struct {
    std::vector<std::string> args;
    // 2 stands for a file that gives no pages, 8 for a command line without a file or without
    // --csid.
    int status;
  } cases[] = {
      {{"receive", "--csid", "1", site_.site().Host("IN/A.TXT"), site_.site().Host("IN/BAD.PCX")},
       2},
      {{"receive", "--csid", "1", site_.site().Host("IN/MISSING.TXT")}, 2},
      {{"receive", "--csid", "1"}, 8},
      {{"receive", site_.site().Host("IN/A.TXT")}, 8},
  };
  for (const auto& c : cases) {
    RunResult r = site_.Run("cfax-board", c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_FALSE(site_.site().Exists("CFAX/INCOMING.CFX"));
  EXPECT_FALSE(site_.site().Exists("CFAX/FAX00001.001"));
}

}  // namespace
