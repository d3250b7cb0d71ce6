// "Unrecognized file conversion error N" gives only a code; the console line
// after it names what failed: the program, or the file and the system's text.
#include <gtest/gtest.h>

#include <string>

#include "tests/cfax/cfax_site.h"

namespace faxgate::testing {
namespace {

// The console of a run whose one due item attaches `files` (a DOS path;
// none: only a cover page), CONVERT ending with `convert`.
std::string ConsoleOfJob(CfaxSite* site, const std::string& files, const std::string& convert) {
  std::string host = files;
  for (char& c : host)
    if (c == '\\') c = '/';
  if (!files.empty()) site->site().WriteFile("KVS/" + host, "words");
  site->SetStatuses("CONVERT", convert + "\n");
  OutItem o;
  o.files = files;
  o.options = "";
  site->WriteOutList({MakeItem(o)});
  RunResult r = site->Run("mailhub-cfax", {});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// What follows the code's own line; empty when that line is not there.
std::string AfterLine(const std::string& out, const std::string& line) {
  const size_t at = out.find(line);
  return at == std::string::npos ? std::string() : out.substr(at + line.size());
}

TEST(ConversionCauseTest, TheLineAfterTheCodeNamesWhatFailed) {
  CfaxSite converter;
  std::string out = ConsoleOfJob(&converter, "DOCS\\LETTER.WSP", "77");
  EXPECT_EQ(AfterLine(out, ConsoleLine("MAILHUB", "Unrecognized file conversion error 77 "
                                                  "processing DOCS\\LETTER.WSP.\n"))
                .rfind(ConsoleLine("MAILHUB", "Cause: \\CFAX\\CONVERT.EXE ended with status 77"), 0),
            0u)
      << out;

  CfaxSite cover;
  cover.site().MakeDir("KVS/COVER.DOC");  // a directory where the cover text goes
  out = ConsoleOfJob(&cover, "", "0");
  EXPECT_EQ(AfterLine(out, ConsoleLine("MAILHUB", "Unrecognized file conversion error 50 "
                                                  "processing OUTGOING\\0.001.\n"))
                .rfind("MAILHUB  - Cause: cannot open for writing COVER.DOC: Is a directory", 0),
            0u)
      << out;
}

// A reason the console already gives needs no cause line.
TEST(ConversionCauseTest, AJobErrorWithItsReasonHasNoCauseLine) {
  CfaxSite site;
  std::string out = ConsoleOfJob(&site, "DOCS\\LETTER.WSP", "4");
  EXPECT_NE(out.find("Incorrect file format converting DOCS\\LETTER.WSP."), std::string::npos);
  EXPECT_EQ(out.find("Cause: "), std::string::npos) << out;
}

}  // namespace
}  // namespace faxgate::testing
