// A conversion error's console line gives only a code; the line after it
// names what failed: the file and the system's error text, or the program.
#include <gtest/gtest.h>

#include <string>

#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

TEST(ConversionCauseTest, TheLineAfterTheCodeNamesWhatFailed) {
  const struct {
    const char* files;
    int code;
    const char* cause;
  } cases[] = {
      {"A.TXT,C.PS", 6, "Cause: \\GAMMA\\FAXPS.EXE ended with status 6"},
      {"MISSING.TXT", 30002, "Cause: cannot open MISSING.TXT: No such file or directory"},
  };
  for (const auto& c : cases) {
    GammaSite g;
    g.WriteSetup(GammaSite::DefaultSetup());
    g.Write("KVS/A.TXT", "a");
    g.Write("KVS/C.PS", "ps");
    g.Board("C.PS.RC", "6");
    g.WriteOutList({GammaSite::FaxItem(8, c.files, "P1")});
    RunResult r = g.Mailhub();
    ASSERT_EQ(r.status, 0);
    const std::string code_line =
        ConsoleLine("MAILHUB", "File conversion error " + std::to_string(c.code) + "\n");
    const size_t at = r.out.find(code_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at + code_line.size()).rfind(ConsoleLine("MAILHUB", c.cause), 0), 0u)
        << r.out;
    // The notice keeps its text: the cause is for the console only.
    EXPECT_EQ(g.OutList()[0].notice_text().find("Cause"), std::string::npos);
  }
}

}  // namespace
}  // namespace faxgate::testing
