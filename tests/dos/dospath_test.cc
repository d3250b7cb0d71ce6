/*
 * Checks that a DOS path is cut into drive, directory, name and extension, and that the parts join
 * into a path again. Everything here is text: no site is made and the paths need not exist.
 */
#include "dos/dospath.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

// A path and the parts expected of it. Each part keeps its own mark (the drive its colon, the
// directory its last separator, the extension its dot), and flags names the parts that are not
// empty, plus wildcards.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
  int flags;
};

TEST(SplitPathTest, SplitsLikeTheDosSplitter) {
  // The last dot starts the extension, so "a.b.c" gives "a.b" and ".c", but a dot inside a
  // directory does not count. A final ".." belongs to the directory.
  const SplitCase cases[] = {
      {"C:\\CFAX\\RECV0001.CFX", "C:", "\\CFAX\\", "RECV0001", ".CFX",
       kSplitDrive | kSplitDirectory | kSplitFilename | kSplitExtension},
      {"C:\\A.B\\FILE.TXT", "C:", "\\A.B\\", "FILE", ".TXT",
       kSplitDrive | kSplitDirectory | kSplitFilename | kSplitExtension},
      {"INCOMING\\12.001", "", "INCOMING\\", "12", ".001",
       kSplitDirectory | kSplitFilename | kSplitExtension},
      {"D:Y.TXT", "D:", "", "Y", ".TXT", kSplitDrive | kSplitFilename | kSplitExtension},
      {"out.", "", "", "out", ".", kSplitFilename | kSplitExtension},
      {"out", "", "", "out", "", kSplitFilename},
      {"a.b.c", "", "", "a.b", ".c", kSplitFilename | kSplitExtension},
      {"OUTGOING\\F003P*.*", "", "OUTGOING\\", "F003P*", ".*",
       kSplitDirectory | kSplitFilename | kSplitExtension | kSplitWildcards},
      {"c:/kvs/log/", "c:", "/kvs/log/", "", "", kSplitDrive | kSplitDirectory},
      {"..", "", "..", "", "", kSplitDirectory},
      {"\\KVS\\..", "", "\\KVS\\..", "", "", kSplitDirectory},
      {"", "", "", "", "", 0},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts parts;
    EXPECT_EQ(SplitPath(c.path, &parts), c.flags);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.ext, c.ext);
  }
}

TEST(MergePathTest, JoinsPartsAndRoundTripsSplit) {
  // Marks that are missing are put in: "D" gets its colon, "\CFAX" a closing backslash and "CFX"
  // its dot. Empty parts add nothing.
  EXPECT_EQ(MergePath({"C:", "\\CFAX", "X", "CFX"}), "C:\\CFAX\\X.CFX");
  EXPECT_EQ(MergePath({"", "", "NAME", ""}), "NAME");
  EXPECT_EQ(MergePath({"D", "", "Y", ".TXT"}), "D:Y.TXT");
  for (const char* path : {"C:\\A.B\\FILE.TXT", "INCOMING\\12.001", "out.", "D:Y.TXT",
                           "\\GAMMA\\GCL.EXE"}) {
    PathParts parts;
    SplitPath(path, &parts);
    // Split parts already carry their marks, so none may be added twice; "out." must keep its lone
    // dot.
    EXPECT_EQ(MergePath(parts), path);
  }
}

}  // namespace
}  // namespace dos
