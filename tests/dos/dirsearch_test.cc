/*
 * Tests the wildcard matcher on bare names, then the directory search on a temporary site. The
 * fixture gives files chosen modification times, because results are sorted by them, and its Names
 * helper runs a search and returns the names in the order found. The searches cover sorting, which
 * kinds of entry are listed, how the directory part of a pattern is resolved, and what becomes of
 * earlier results.
 */
#include "dos/dirsearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_site.h"

namespace {

TEST(MatchWildcardTest, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // In the second row the four "?" use up P001, so the literal P finds nothing left and the match
  // fails. In the third the name has no extension, and each "?" of the extension accepts that end.
  // "A*Z.TIF" takes ABC.TIF because the Z after the star is not compared.
  const Case cases[] = {
      // "?" is one character or the end of its part.
      {"????P001.???", "A123P001.TIF", true},
      {"????P001.???", "P001.TIF", false},
      {"????P001.???", "A123P001", true},
      {"A?", "A", true},
      {"A?", "AB", true},
      {"A?", "ABC", false},
      {"A?C", "AC", false},
      {"?.TIF", "AB.TIF", false},
      // "*" is the rest of its part; what follows it in the part is not looked at.
      {"F003P*.*", "F003P002.PCX", true},
      {"F003P*.*", "F003P001", true},
      {"F003P*.*", "F004P001.TIF", false},
      {"A*Z.TIF", "ABC.TIF", true},
      {"*.T*", "X.TXT", true},
      {"*.T*", "X.DOC", false},
      // Name and extension are matched separately.
      {"*.*", "NOEXT", true},
      {"*.*", "A.B", true},
      {"*", "NOEXT", true},
      {"*", "A.TIF", false},
      {"*.", "NOEXT", true},
      {"*.", "A.B", false},
      {"*.???", "NOEXT", true},
      {"*.TIF", "F001P001.TIFF", false},
      {"F001", "F001.TIF", false},
      {"*.TIF", "REPORT.FINAL.TIF", true},  // the extension follows the last dot
      {"*.MSG", "12.msg", true},
      // Case is ignored, exact characters count otherwise.
      {"f003p001.tif", "F003P001.TIF", true},
      {"ADM.WDP", "ADM.WDQ", false},
      {"ADM.WDP", "ADM.WD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

class FindFilesTest : public ::testing::Test {
 protected:
  // A file with a given modification time (seconds, nanoseconds).
  void File(const std::string& relative, time_t sec, long nsec = 0, const std::string& bytes = "x") {
    // The bytes go first, since writing would set the modification time to now.
    site_.WriteFile(relative, bytes);
    Touch(relative, sec, nsec);
  }
  void Touch(const std::string& relative, time_t sec, long nsec = 0) {
    // The two entries are access and modification time. With AT_SYMLINK_NOFOLLOW a link itself is
    // stamped, not its target, which the link test below depends on.
    struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    // A fatal assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(utimensat(AT_FDCWD, site_.Host(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::vector<std::string> Names(std::string_view pattern, unsigned attrs = dos::kAttrNormal) {
    std::vector<dos::FoundFile> found;
    int n = dos::FindFiles(pattern, attrs, &found);
    // The return value must agree with the vector, so the callers need compare only the names.
    EXPECT_EQ(n, static_cast<int>(found.size()));
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.name);
    return names;
  }

  // Patterns without a leading backslash are searched from the site's KVS directory, where host
  // paths need the KVS/ prefix.
  faxgate::testing::TempSite site_;
};

TEST_F(FindFilesTest, OldestFirstThenByName) {
  // The files are not made in the expected order, so the order of creation cannot pass for
  // sorting. D comes before C by 500 nanoseconds, A and B tie and go by name, and Y.PCX, the
  // oldest, fails the pattern.
  File("KVS/OUTGOING/B.TIF", 1000);
  File("KVS/OUTGOING/A.TIF", 1000);
  File("KVS/OUTGOING/C.TIF", 999, 500);  // same second as D, later within it
  File("KVS/OUTGOING/D.TIF", 999, 0);
  File("KVS/OUTGOING/Z.TIF", 500);
  File("KVS/OUTGOING/Y.PCX", 1);
  EXPECT_EQ(Names("OUTGOING\\*.TIF"),
            (std::vector<std::string>{"Z.TIF", "D.TIF", "C.TIF", "A.TIF", "B.TIF"}));
}

TEST_F(FindFilesTest, OnlyOrdinaryFilesUnlessDirectoriesAreAsked) {
  File("KVS/INCOMING/F001P001.TIF", 100, 0, "12345");
  site_.MakeDir("KVS/INCOMING/SUB.TIF");
  Touch("KVS/INCOMING/SUB.TIF", 200);
  // This file, the dangling link and the pipe match the pattern by extension but must not appear:
  // a leading dot hides a file, a link needs a target, and a pipe is no ordinary file.
  File("KVS/INCOMING/.HIDDEN.TIF", 50);
  File("KVS/TARGET.TIF", 300, 0, "abc");
  ASSERT_EQ(symlink("../TARGET.TIF", site_.Host("KVS/INCOMING/LINK.TIF").c_str()), 0);
  Touch("KVS/INCOMING/LINK.TIF", 1);  // the link's own time does not count
  ASSERT_EQ(symlink("NOWHERE.TIF", site_.Host("KVS/INCOMING/DANGLING.TIF").c_str()), 0);
  ASSERT_EQ(mkfifo(site_.Host("KVS/INCOMING/PIPE.TIF").c_str(), 0644), 0);

  EXPECT_EQ(Names("INCOMING\\*.TIF"), (std::vector<std::string>{"F001P001.TIF", "LINK.TIF"}));
  // The attribute adds directories to the ordinary files and does not replace them. LINK.TIF comes
  // last because its target's time, 300, is used: 100, 200, 300.
  EXPECT_EQ(Names("INCOMING\\*.*", dos::kAttrDirectory),
            (std::vector<std::string>{"F001P001.TIF", "SUB.TIF", "LINK.TIF"}));

  std::vector<dos::FoundFile> found;
  ASSERT_EQ(dos::FindFiles("INCOMING\\*.*", dos::kAttrDirectory, &found), 3);
  EXPECT_EQ(found[0].size, 5);
  EXPECT_EQ(found[0].time, 100);
  EXPECT_FALSE(found[0].directory);
  EXPECT_TRUE(found[1].directory);
  EXPECT_EQ(found[2].size, 3);  // the file the link names
  EXPECT_EQ(found[2].time, 300);
  EXPECT_FALSE(found[2].directory);
}

TEST_F(FindFilesTest, DirectoryPartIsAnyDosPathIgnoringCase) {
  File("KVS/OUTGOING/F001P001.TIF", 10);
  File("KVS/OUTGOING/F001P002.TIF", 20);
  File("KVS/SETUP/ADM.WDP", 5);
  File("TOP.TXT", 5);
  const std::vector<std::string> both = {"F001P001.TIF", "F001P002.TIF"};
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // "C:OUTGOING" has a drive but no leading backslash, so it starts from the current directory of
  // C:. A directory that is missing, or is really a file, gives an empty result and no error, as
  // does a pattern with no name part.
  const Case cases[] = {
      {"OUTGOING\\*.TIF", both},
      {"outgoing\\f001p*.tif", both},
      {"C:\\kvs\\Outgoing\\*.*", both},
      {"/KVS/OUTGOING/F001P00?.TIF", both},
      {"\\KVS\\SETUP\\..\\OUTGOING\\*.TIF", both},
      {"C:OUTGOING\\*.TIF", both},
      {"SETUP\\ADM.WDP", {"ADM.WDP"}},
      {"*.*", {}},  // KVS\ holds only directories
      {"C:\\*.TXT", {"TOP.TXT"}},
      {"..\\TOP.TXT", {"TOP.TXT"}},
      {"NOSUCH\\*.*", {}},
      {"SETUP\\ADM.WDP\\*.*", {}},  // a file is no directory
      {"OUTGOING\\", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(c.pattern), c.names) << c.pattern;
  }
}

TEST_F(FindFilesTest, EarlierResultsAreReplaced) {
  // The vector starts with two entries, so a search that finds nothing must empty it and not just
  // leave it alone.
  std::vector<dos::FoundFile> found(2);
  found[0].name = "OLD";
  EXPECT_EQ(dos::FindFiles("NOSUCH\\*.*", dos::kAttrNormal, &found), 0);
  EXPECT_TRUE(found.empty());
}

}  // namespace
