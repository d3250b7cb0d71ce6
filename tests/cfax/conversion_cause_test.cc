// "Unrecognized file conversion error N" gives only a code; the console line
// after it names what failed: the program, or the file and the system's text.
#include <gtest/gtest.h>

#include <string>

#include "tests/cfax/cfax_site.h"

namespace faxgate::testing {
namespace {


TEST(ConversionCauseTest, TheLineAfterTheCodeNamesWhatFailed) {
  {
    CfaxSite site;
    site.site().WriteFile("KVS/DOCS/LETTER.WSP", "words");
    site.SetStatuses("CONVERT", "77\n");
    OutItem o;
    o.files = "DOCS\\LETTER.WSP";
    site.WriteOutList({MakeItem(o)});
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string code_line = ConsoleLine(
        "MAILHUB", "Unrecognized file conversion error 77 processing DOCS\\LETTER.WSP.\n");
    const size_t at = r.out.find(code_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at + code_line.size())
                  .rfind(ConsoleLine("MAILHUB", "Cause: \\CFAX\\CONVERT.EXE ended with status 77"), 0),
              0u)
        << r.out;
  }
  {
    CfaxSite site;
    site.site().MakeDir("KVS/COVER.DOC");  // a directory where the cover text goes
    OutItem o;
    o.files = "";
    o.options = "";
    site.WriteOutList({MakeItem(o)});
    RunResult r = site.Run("mailhub-cfax", {});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string code_line = ConsoleLine(
        "MAILHUB", "Unrecognized file conversion error 50 processing OUTGOING\\0.001.\n");
    const size_t at = r.out.find(code_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at + code_line.size())
                  .rfind("MAILHUB  - Cause: cannot open for writing COVER.DOC: Is a directory", 0),
              0u)
        << r.out;
  }
}

// A reason the console already gives needs no cause line.
TEST(ConversionCauseTest, AJobErrorWithItsReasonHasNoCauseLine) {
  CfaxSite site;
  site.site().WriteFile("KVS/DOCS/LETTER.WSP", "words");
  site.SetStatuses("CONVERT", "4\n");
  OutItem o;
  o.files = "DOCS\\LETTER.WSP";
  site.WriteOutList({MakeItem(o)});
  RunResult r = site.Run("mailhub-cfax", {});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Incorrect file format converting DOCS\\LETTER.WSP."), std::string::npos);
  EXPECT_EQ(r.out.find("Cause: "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace faxgate::testing
