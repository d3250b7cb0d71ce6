// The job's names and switches, and moving or copying page sets into it.
#include "cfax/fax_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "dos/curdir.h"

#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::testing::CfaxSite;

// Only the file name counts, so the "12" of the directory in "12.34\5.TXT" is ignored. The number
// is kept in 16 bits: 65536 becomes 0 and 70000 becomes 4464. No leading digits also give 0.
TEST(FaxJobTest, JobNumberIsTheNamesLeadingDigits) {
  const struct {
    const char* attachment;
    unsigned job;
  } cases[] = {
      {"0042.TXT", 42}, {"DOCS\\0042.TXT", 42}, {"C:\\A1\\7X9.PCX", 7},       {"LETTER.PCX", 0},
      {"", 0},          {"65536.TXT", 0},       {"70000.TXT", 70000 - 65536}, {"12.34\\5.TXT", 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(faxgate::cfax::JobNumber(c.attachment), c.job) << c.attachment;
  EXPECT_EQ(faxgate::cfax::JobPageName(42, 2), "OUTGOING\\42.002");
  // The page number is padded to three digits but not cut to them, so page 1000 gets a four-digit
  // extension.
  EXPECT_EQ(faxgate::cfax::JobPageName(0, 1000), "OUTGOING\\0.1000");
}

// The extension is compared whole and without regard to case: "a.txt" is text, while "A.TX" gets
// the general "/g", as does a name with no extension.
TEST(FaxJobTest, SwitchesFollowTheExtensionAndMode) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"A.TXT", "/t"}, {"a.txt", "/t"},    {"A.CUT", "/h"},     {"A.MSP", "/m"}, {"A.PCX", "/p"},
      {"A.WSP", "/x"}, {"NOTE.DOC", "/g"}, {"COVER.DOC", "/g"}, {"NOEXT", "/g"}, {"A.TX", "/g"},
  };
  for (const auto& c : cases) EXPECT_STREQ(faxgate::cfax::TypeSwitch(c.path), c.type) << c.path;
  EXPECT_STREQ(faxgate::cfax::ResolutionSwitch(1), "/s");
  EXPECT_STREQ(faxgate::cfax::ResolutionSwitch(0), "/f");
  EXPECT_STREQ(faxgate::cfax::ResolutionSwitch(2), "");
  EXPECT_TRUE(faxgate::cfax::IsFileSet("FAX.001"));
  EXPECT_TRUE(faxgate::cfax::IsFileSet("fax.0"));
  // "001" and "0" mark a page set but "100" does not, so digits alone are not enough.
  EXPECT_FALSE(faxgate::cfax::IsFileSet("FAX.100"));
  EXPECT_FALSE(faxgate::cfax::IsFileSet("FAX"));
}

TEST(FaxJobTest, MoveEndsAtTheFirstMissingPage) {
  CfaxSite site;
  for (const char* n : {"S.000", "S.001", "S.002", "S.003", "S.005"}) {
    site.site().WriteFile(std::string("KVS/SET/") + n, n);
  }
  EXPECT_EQ(faxgate::cfax::MoveConvFiles("SET\\S.001", "OUTGOING\\9.004"), 3);
  EXPECT_EQ(site.Files("KVS/OUTGOING"), (std::vector<std::string>{"9.004", "9.005", "9.006"}));
  EXPECT_EQ(site.site().ReadFile("KVS/OUTGOING/9.006"), "S.003");
  EXPECT_EQ(site.Files("KVS/SET"), (std::vector<std::string>{"S.000", "S.005"}));
}

// A copy leaves its source pages in place. A target page that already exists ends the transfer
// with -1 instead of being overwritten, and the source page meant for it stays where it was.
TEST(FaxJobTest, CopyLeavesTheSetAndFailsOnAPageAlreadyThere) {
  CfaxSite site;
  site.site().WriteFile("KVS/SET/S.001", "one");
  site.site().WriteFile("KVS/SET/S.002", "two");
  EXPECT_EQ(faxgate::cfax::CopyConvFiles("SET\\S.001", "OUTGOING\\1.001"), 2);
  EXPECT_EQ(site.Files("KVS/SET"), (std::vector<std::string>{"S.001", "S.002"}));
  EXPECT_EQ(site.site().ReadFile("KVS/OUTGOING/1.002"), "two");
  site.site().WriteFile("KVS/OUTGOING/5.002", "older");
  EXPECT_EQ(faxgate::cfax::MoveConvFiles("SET\\S.001", "OUTGOING\\5.001"), -1);
  EXPECT_EQ(site.site().ReadFile("KVS/OUTGOING/5.002"), "older");
  EXPECT_EQ(site.site().ReadFile("KVS/SET/S.002"), "two");
}

TEST(FaxJobTest, ConversionReturnsToADeepGatewayRoot) {
  // A current directory longer than a DOS path buffer is still the one the
  // pass works in after CONVERT ran in \CFAX.
  CfaxSite site;
  const std::string deep = "KVS/" + std::string(60, 'D') + "/" + std::string(40, 'E');
  site.site().MakeDir(deep);
  site.site().WriteFile(deep + "/NOTE.TXT", "words");
  site.ConverterPages("t", {faxgate::testing::PageBytes("bb")});
  // ConvertFile gets a name without a directory, so the process has to stand in the deep directory
  // first.
  ASSERT_EQ(chdir(site.site().Host(deep).c_str()), 0);
  std::string before;
  ASSERT_TRUE(dos::CurrentDosDirectory(&before));
  // This guards the test itself: with a shorter path the comparison at the end would prove nothing
  // about long directories.
  ASSERT_GT(before.size(), 80u);
  std::string converted;
  EXPECT_EQ(faxgate::cfax::ConvertFile("NOTE.TXT", &converted, 0, 1), 0);
  // The result is a full path from the root, so it still names the converted page after the return
  // from \CFAX.
  EXPECT_EQ(converted, "\\CFAX\\TMP~FILE.001");
  std::string after;
  ASSERT_TRUE(dos::CurrentDosDirectory(&after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(site.site().ReadFile(deep + "/NOTE.TXT"), "words");
}

}  // namespace
