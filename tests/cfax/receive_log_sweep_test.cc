// The board's receive log cut at every length and with damaged bytes: every
// whole record is routed, a cut record is named, and no received page is
// lost, whatever the record says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfax/inbound_routing.h"
#include "lib/console.h"
#include "lib/setup_store.h"
#include "tests/cfax/cfax_site.h"

namespace faxgate::testing {
namespace {

constexpr size_t kRecord = 53;

struct Routed {
  std::string out;
  std::vector<ListItem> inlist;
  std::vector<std::string> pages;  // the received pages, wherever they are now
  bool log_left = true;
};

class ReceiveLogSweep : public ::testing::Test {
 protected:
  // Two received faxes: RXA of one page, RXB of two.
  const std::vector<std::string> kPages = {PageBytes("b"), PageBytes("bb"), PageBytes("bbb")};
  static std::string Log() {
    return ReceiveRecord(StoredCsid("123"), "RXA", 1) + ReceiveRecord(StoredCsid("456"), "RXB", 2);
  }

  // Routes the faxes of a receive log holding these bytes, in this process:
  // to the printer, so that nothing but the pass itself runs.
  Routed Route(const std::string& log) {
    CfaxSite site;
    site.config().admin.incoming_fax_to = "Printer";
    site.config().admin.printer_driver = "-m1";
    site.WriteSetup();
    site.Write("CFAX/RXA.001", kPages[0]);
    site.Write("CFAX/RXB.001", kPages[1]);
    site.Write("CFAX/RXB.002", kPages[2]);
    site.Write("CFAX/INCOMING.CFX", log);
    ResetSetupCacheForTest();
    ResetConsoleForTest();
    SetBanner("Version 2.3", "MAILHUB", " ");
    cfax::PassContext pass;
    pass.administrator = "GATEADMIN";
    ::testing::internal::CaptureStdout();
    cfax::faxinroute(&pass);
    Routed routed;
    routed.out = ::testing::internal::GetCapturedStdout();
    routed.inlist = site.InList();
    routed.log_left = site.Exists("CFAX/INCOMING.CFX");
    for (const char* dir : {"CFAX", "KVS/INCOMING", "KVS/OUTTRAY"}) {
      for (const auto& e : std::filesystem::directory_iterator(site.site().Host(dir))) {
        if (e.is_regular_file()) routed.pages.push_back(site.Read(dir + ("/" + e.path().filename().string())));
      }
    }
    return routed;
  }

  // Every received page is still there, once.
  void ExpectNoPageLost(const Routed& r) {
    for (const std::string& page : kPages) {
      EXPECT_EQ(std::count(r.pages.begin(), r.pages.end(), page), 1);
    }
  }
};

TEST_F(ReceiveLogSweep, CutAtEveryLength) {
  const std::string log = Log();
  for (size_t length = 0; length <= log.size(); ++length) {
    SCOPED_TRACE(length);
    Routed r = Route(log.substr(0, length));
    const size_t whole = length / kRecord;
    const size_t part = length % kRecord;
    ASSERT_EQ(r.inlist.size(), whole);
    const std::string cut = "Receive log ends in a cut record (" + std::to_string(part) + " of 53 bytes): skipped";
    EXPECT_EQ(Contains(r.out, ConsoleLine("MAILHUB", cut)), part > 0) << r.out;
    EXPECT_FALSE(r.log_left);
    ExpectNoPageLost(r);
    if (whole >= 1) {
      EXPECT_TRUE(Contains(r.inlist[0].notice_text(), "received from 123"));
    }
    if (whole >= 2) {
      EXPECT_TRUE(Contains(r.inlist[1].notice_text(), "received from 456"));
    }
  }
}

TEST_F(ReceiveLogSweep, DamagedFirstRecordLosesNothing) {
  for (size_t at = 0; at < kRecord; ++at) {
    for (unsigned char value : {0x00, 0xFF}) {
      SCOPED_TRACE(::testing::Message() << "byte " << at << " = " << static_cast<int>(value));
      std::string log = Log();
      log[at] = static_cast<char>(value);
      Routed r = Route(log);
      ExpectNoPageLost(r);
      // The record after the damaged one is routed as ever.
      ASSERT_FALSE(r.inlist.empty());
      EXPECT_TRUE(Contains(r.inlist.back().notice_text(), "received from 456")) << r.out;
      EXPECT_LE(r.inlist.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace faxgate::testing
