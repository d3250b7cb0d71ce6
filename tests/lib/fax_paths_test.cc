/*
 * Checks how DOS paths are completed, given another extension and taken apart. The MakeFullPath
 * tests build a temporary site, move the process into one of its directories where needed, and
 * compare the result with the full path expected for the current drive and directory. The other
 * tests are tables over plain strings and need no files. Working directory and drive table belong
 * to the process, so a test has to arrange them before it calls MakeFullPath.
 */
#include "lib/fax_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dos/dospath.h"
#include "dos/drives.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

using ::faxgate::testing::TempSite;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

struct FullPathCase {
  const char* path;
  const char* expected;
};

TEST(MakeFullPathTest, InAWorkDirectory) {
  TempSite site;
  site.MakeDir("GATE/WORK");
  std::filesystem::current_path(site.Host("GATE/WORK"));
  site.AddDrive('D');
  // Drive D and its current directory are both set before the drive table is loaded. "D:Y.TXT"
  // depends on this: it must become "D:\\DATA\\Y.TXT".
  setenv("FAXGATE_CWD_D", "DATA", 1);
  dos::LoadDriveTable();

  const std::string deep(120, 'd');
  // This relative path has 251 characters and its full form 264. Both strings must outlive the
  // table, which holds only pointers into them.
  const std::string long_path = "OUT\\" + deep + "\\" + deep + "\\A.TIF";
  const std::string long_full = "C:\\GATE\\WORK\\" + long_path;
  const FullPathCase cases[] = {
      {"OUT\\A.TIF", "C:\\GATE\\WORK\\OUT\\A.TIF"},
      {"\\CFAX\\X.CFX", "C:\\CFAX\\X.CFX"},
      {"D:Y.TXT", "D:\\DATA\\Y.TXT"},
      {"d:y.txt", "D:\\DATA\\y.txt"},  // a lower-case letter is its capital
      {"D:SUB\\Y.TXT", "D:\\DATA\\SUB\\Y.TXT"},
      {"D:\\Z\\Y.TXT", "D:\\Z\\Y.TXT"},
      {"A.TIF", "C:\\GATE\\WORK\\A.TIF"},
      {"C:A.TIF", "C:\\GATE\\WORK\\A.TIF"},
      {"c:\\A.TIF", "C:\\A.TIF"},
      {"C:", "C:\\GATE\\WORK\\"},
      {long_path.c_str(), long_full.c_str()},  // no 80-character limit
  };
  for (const FullPathCase& c : cases) {
    std::optional<std::string> full = MakeFullPath(c.path);
    // A fatal check, since the next line dereferences the optional.
    ASSERT_TRUE(full.has_value()) << c.path;
    EXPECT_EQ(*full, c.expected) << c.path;
  }
}

TEST(MakeFullPathTest, AtTheRoot) {
  // Here the current directory is the root, so joining must not double the backslash: "A.TIF"
  // gives "C:\\A.TIF".
  TempSite site(false);
  const FullPathCase cases[] = {
      {"A.TIF", "C:\\A.TIF"},
      {"KVS\\A.TIF", "C:\\KVS\\A.TIF"},
      {"\\CFAX\\X.CFX", "C:\\CFAX\\X.CFX"},
  };
  for (const FullPathCase& c : cases) EXPECT_EQ(MakeFullPath(c.path), c.expected) << c.path;
}

TEST(MakeFullPathTest, EmptyPathGivesNothingQuietly) {
  TempSite site;
  CaptureStderr();
  EXPECT_EQ(MakeFullPath(""), std::nullopt);
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(MakeFullPathTest, UnreadableWorkingDirectory) {
  TempSite site;
  site.MakeDir("KVS/GONE");
  std::filesystem::current_path(site.Host("KVS/GONE"));
  // Removing the directory the process stands in makes asking for the working directory fail with
  // ENOENT, whose text is expected below.
  std::filesystem::remove(site.Host("KVS/GONE"));
  CaptureStderr();
  EXPECT_EQ(MakeFullPath("A.TIF"), std::nullopt);
  EXPECT_EQ(GetCapturedStderr(), "MakeFullPath: No such file or directory\n");
}

TEST(MakeFullPathTest, DriveWithoutRoot) {
  TempSite site;
  CaptureStderr();
  EXPECT_EQ(MakeFullPath("Q:X.TXT"), std::nullopt);
  EXPECT_EQ(GetCapturedStderr(), "MakeFullPath: No such device\n");
}

TEST(ChangeExtensionTest, Cases) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  // Only a dot after the last backslash starts an extension, so "A.B\\FILE.TXT" keeps its
  // directory name. A missing dot is supplied before the cut to three characters: "0002" becomes
  // ".000".
  const Case cases[] = {
      {"INCOMING\\12.001", "002", "INCOMING\\12.002"},
      {"INCOMING\\12.001", ".DCX", "INCOMING\\12.DCX"},
      {"INCOMING\\12.DCX", "1", "INCOMING\\12.1"},
      {"A.B\\FILE.TXT", ".TIFF", "A.B\\FILE.TIF"},  // dot and up to 3 characters
      {"X.1", "0002", "X.000"},
      {"C:\\CFAX\\RECV0001.CFX", "002", "C:\\CFAX\\RECV0001.002"},
      {"C:\\A.B\\FILE", ".DCX", "C:\\A.B\\FILE.DCX"},
      {"C:\\A.B\\FILE", "DCX", "C:\\A.B\\FILE.DCX"},  // no extension yet: one is added
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    ChangeExtension(&path, c.extension);
    EXPECT_EQ(path, c.expected) << c.path << " + " << c.extension;
  }
}

TEST(StripExtensionTest, Cases) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\A.B\\FILE.TXT", "C:\\A.B\\FILE"},
      {"C:\\A.B\\FILE", "C:\\A.B\\FILE"},
      {"INCOMING\\12.001", "INCOMING\\12"},
      {"FILE.", "FILE"},
      {"FILE", "FILE"},
      {"A.B\\", "A.B\\"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    // The return value is the length of the stripped path: "FILE." gives 4.
    EXPECT_EQ(StripExtension(&path), std::string(c.expected).size()) << c.path;
    EXPECT_EQ(path, c.expected) << c.path;
  }
}

TEST(NamePartsTest, ExtensionAndBaseName) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
    int flags;
  };
  // The flags must match exactly, not just contain the expected bits. A part that is absent leaves
  // its flag out, as the drive does for "INCOMING\\12.001".
  const Case cases[] = {
      {"C:\\CFAX\\RECV0001.CFX", ".CFX", "RECV0001",
       dos::kSplitDrive | dos::kSplitDirectory | dos::kSplitFilename | dos::kSplitExtension},
      {"INCOMING\\12.001", ".001", "12",
       dos::kSplitDirectory | dos::kSplitFilename | dos::kSplitExtension},
      {"C:\\A.B\\FILE", "", "FILE", dos::kSplitDrive | dos::kSplitDirectory | dos::kSplitFilename},
      {"OUTGOING\\*.TIF", ".TIF", "*",
       dos::kSplitWildcards | dos::kSplitDirectory | dos::kSplitFilename | dos::kSplitExtension},
      {"\\KVS\\", "", "", dos::kSplitDirectory},
  };
  for (const Case& c : cases) {
    // The old text shows that a missing part empties the output instead of leaving it alone.
    std::string extension = "old";
    std::string name = "old";
    EXPECT_EQ(GetExtension(c.path, &extension), c.flags) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
    EXPECT_EQ(GetBaseName(c.path, &name), c.flags) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

}  // namespace
}  // namespace faxgate
