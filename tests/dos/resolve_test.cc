/*
 * Checks how DOS paths become absolute DOS names and host paths, using a temporary tree that each
 * test builds through TempSite. The site starts with C: at its root and KVS as the working
 * directory, and the expected values rest on that. A test that changes a drive variable calls
 * LoadDriveTable() before it looks at the effect. Absolute() and Host() run the two conversions
 * for paths that must be accepted; tests of refusals call the functions directly and read errno.
 */
#include "dos/resolve.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dos/drives.h"
#include "dos/platform.h"
#include "tests/support/temp_site.h"

namespace dos {
namespace {

using faxgate::testing::TempSite;

// Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. A refused
// path is recorded as a failure and the caller still gets a string to compare.
std::string Host(std::string_view dos_path) {
  std::string host;
  EXPECT_TRUE(ToHostPath(dos_path, &host)) << dos_path;
  return host;
}

std::string Absolute(std::string_view dos_path) {
  std::string abs;
  EXPECT_TRUE(AbsoluteDosPath(dos_path, &abs)) << dos_path;
  return abs;
}

TEST(DrivesTest, CurrentDriveAndDirectoryComeFromTheWorkingDirectory) {
  TempSite site;
  // Drives count from 0 for A:, so 2 is C: and 3 is D:.
  EXPECT_EQ(CurrentDrive(), 2);
  std::string dir;
  ASSERT_TRUE(CurrentDirectory(2, &dir));
  // The directory comes without drive letter or leading backslash, which makes a drive's root the
  // empty string.
  EXPECT_EQ(dir, "KVS");
  site.MakeDir("GATE/WORK");
  // No table reload follows, so the new working directory must show up by itself.
  ASSERT_EQ(chdir(site.Host("GATE/WORK").c_str()), 0);
  ASSERT_TRUE(CurrentDirectory(2, &dir));
  EXPECT_EQ(dir, "GATE\\WORK");
  EXPECT_EQ(Absolute("OUT\\A.TIF"), "C:\\GATE\\WORK\\OUT\\A.TIF");
}

TEST(DrivesTest, WithoutAnyDriveVariableThereIsNoDrive) {
  TempSite site;
  unsetenv("FAXGATE_DRIVE_C");
  LoadDriveTable();
  EXPECT_FALSE(AnyDriveConfigured());
  for (int d = 0; d < kDriveCount; ++d) EXPECT_FALSE(DriveConfigured(d)) << d;
  EXPECT_EQ(DriveRoot(2), "");
  EXPECT_EQ(CurrentDrive(), -1);
  std::string host;
  EXPECT_FALSE(ToHostPath("\\FAXGATE.WDG", &host));
  EXPECT_FALSE(ToHostPath("C:\\FAXGATE.WDG", &host));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InitPlatform("mailhub"), -1);
  std::string err = ::testing::internal::GetCapturedStderr();
  // rfind() from position 0 can match only at the start, so this asks for the program name as the
  // message's first word.
  EXPECT_EQ(err.rfind("mailhub: no drive is set", 0), 0u) << err;
  EXPECT_NE(err.find("set FAXGATE_DRIVE_C to"), std::string::npos) << err;
}

TEST(DrivesTest, TheDeepestOfNestedRootsIsTheCurrentDrive) {
  TempSite site;
  // D: now lies inside C:, and the working directory KVS is inside both roots. The longer root
  // must win, and since it equals the working directory, D:'s current directory is empty.
  setenv("FAXGATE_DRIVE_D", site.Host("KVS").c_str(), 1);
  LoadDriveTable();
  EXPECT_EQ(CurrentDrive(), 3);
  // The preset text proves that the call stores an empty string and does not just leave the
  // argument alone.
  std::string dir = "unchanged";
  ASSERT_TRUE(CurrentDirectory(3, &dir));
  EXPECT_EQ(dir, "");
  // C: is not current, so its current directory is its root.
  ASSERT_TRUE(CurrentDirectory(2, &dir));
  EXPECT_EQ(dir, "");
  EXPECT_EQ(Absolute("C:X.TXT"), "C:\\X.TXT");
}

TEST(DrivesTest, CwdVariableNamesAnotherDrivesCurrentDirectory) {
  TempSite site;
  std::string d = site.AddDrive('D');
  setenv("FAXGATE_CWD_D", "\\DATA\\", 1);
  LoadDriveTable();
  // The backslash at the end of the variable's value must not double the separator before Y.TXT.
  EXPECT_EQ(Absolute("D:Y.TXT"), "D:\\DATA\\Y.TXT");
  EXPECT_EQ(Host("D:Y.TXT"), d + "/DATA/Y.TXT");
  // A path that starts at the root ignores the drive's current directory.
  EXPECT_EQ(Absolute("D:\\Y.TXT"), "D:\\Y.TXT");
}

TEST(DrivesTest, AWorkingDirectoryOutsideEveryDriveIsRefused) {
  TempSite site;
  site.MakeDir("inside");
  // The process stays in KVS, which is no longer below C:'s root, so a relative path has nothing
  // to start from.
  setenv("FAXGATE_DRIVE_C", site.Host("inside").c_str(), 1);
  LoadDriveTable();
  EXPECT_EQ(CurrentDrive(), -1);
  std::string host;
  EXPECT_FALSE(ToHostPath("X.TXT", &host));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(ToHostPath("C:\\X.TXT", &host));  // absolute paths still work
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InitPlatform("mailhub"), -1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("mailhub: the working directory"), std::string::npos) << err;
  EXPECT_NE(err.find("FAXGATE_DRIVE_C"), std::string::npos) << err;
}

// A ".." at the root has no effect: from C:\KVS the first one in the first case removes KVS, the
// next two change nothing, and ETC\PASSWD is added. "C:.." has no backslash after the colon, so it
// starts from KVS too. Slashes count as backslashes and repeated separators as one.
TEST(ResolveTest, DotDotNeverClimbsAboveTheDriveRoot) {
  TempSite site;
  const struct {
    const char* dos;
    const char* abs;
  } cases[] = {
      {"..\\..\\..\\etc\\passwd", "C:\\ETC\\PASSWD"},
      {"\\..\\..\\X", "C:\\X"},
      {"A\\.\\B\\..\\C.TXT", "C:\\KVS\\A\\C.TXT"},
      {"C:..", "C:\\"},
      {".", "C:\\KVS"},
      {"outgoing/F001P001.TIF", "C:\\KVS\\OUTGOING\\F001P001.TIF"},
      {"\\\\GAMMA\\\\GCL.EXE", "C:\\GAMMA\\GCL.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(Absolute(c.dos), c.abs);
    std::string host = Host(c.dos);
    EXPECT_EQ(host.compare(0, site.root().size(), site.root()), 0) << host;
  }
}

TEST(ResolveTest, APathEndsAtItsFirstNulByte) {
  TempSite site;
  using namespace std::string_view_literals;
  // Past the NUL a ".." would otherwise reach the host directory that holds
  // the drive root.
  const struct {
    // A view made with the sv suffix keeps the bytes after the NUL; a plain C string would lose
    // them before the call.
    std::string_view dos;
    const char* abs;
  } cases[] = {
      {"\\..\0A\\X"sv, "C:\\"},
      {"OUT\0\\..\\..\\ETC"sv, "C:\\KVS\\OUT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dos.substr(0, c.dos.find('\0'))));
    EXPECT_EQ(Absolute(c.dos), c.abs);
    std::string host = Host(c.dos);
    // A NUL left in the host path would make system calls use a shorter path than the one compared
    // here.
    EXPECT_EQ(host.find('\0'), std::string::npos);
    EXPECT_EQ(host.compare(0, site.root().size(), site.root()), 0) << host;
  }
}

TEST(ResolveTest, NamesAreMatchedIgnoringCaseAndCreatedInCapitals) {
  TempSite site;
  site.WriteFile("KVS/INCOMING/FAX001.TIF", "x");
  site.WriteFile("gamma/gcl.exe", "x");
  site.WriteFile("KVS/Mixed.Txt", "x");
  EXPECT_EQ(Host("incoming\\fax001.tif"), site.Host("KVS/INCOMING/FAX001.TIF"));
  EXPECT_EQ(Host("\\GAMMA\\GCL.EXE"), site.Host("gamma/gcl.exe"));
  EXPECT_EQ(Host("MIXED.TXT"), site.Host("KVS/Mixed.Txt"));
  // The absolute DOS name is in capitals, while the host path follows the spelling found on disk.
  EXPECT_EQ(Absolute("incoming\\fax001.tif"), "C:\\KVS\\INCOMING\\FAX001.TIF");
  // New names, in new directories too, are taken in capitals.
  EXPECT_EQ(Host("incoming\\a002p001.dcx"), site.Host("KVS/INCOMING/A002P001.DCX"));
  EXPECT_EQ(Host("new\\sub\\file.txt"), site.Host("KVS/NEW/SUB/FILE.TXT"));
}

TEST(ResolveTest, AnExactMatchWinsOverOneIgnoringCase) {
  TempSite site;
  // Both files can exist side by side only on a host file system that tells case apart.
  site.WriteFile("KVS/list", "lower");
  site.WriteFile("KVS/LIST", "upper");
  EXPECT_EQ(Host("list"), site.Host("KVS/list"));
  EXPECT_EQ(Host("LIST"), site.Host("KVS/LIST"));
  // Capitals sort before small letters in byte order, so LIST comes ahead of list.
  EXPECT_EQ(Host("List"), site.Host("KVS/LIST"));  // first by name order
}

TEST(ResolveTest, ATrailingDotNamesAFileWithoutExtension) {
  // DOS stores "EOM." as EOM: the dot only says there is no extension.
  TempSite site;
  site.WriteFile("KVS/EOM", "last page");
  site.WriteFile("KVS/SUB/NEXTFILE", "7");
  const struct {
    const char* dos;
    const char* host;
    const char* abs;
  } cases[] = {
      {"EOM.", "KVS/EOM", "C:\\KVS\\EOM"},
      {"eom.", "KVS/EOM", "C:\\KVS\\EOM"},
      {"SUB.\\NEXTFILE.", "KVS/SUB/NEXTFILE", "C:\\KVS\\SUB\\NEXTFILE"},
      {"NEW.", "KVS/NEW", "C:\\KVS\\NEW"},  // created without the dot
      {"..\\KVS\\EOM.", "KVS/EOM", "C:\\KVS\\EOM"},
  };
  // The dot is dropped from directory names as well, as in "SUB.", while ".." keeps its meaning as
  // the parent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(Host(c.dos), site.Host(c.host));
    EXPECT_EQ(Absolute(c.dos), c.abs);
  }
}

TEST(ResolveTest, EmptyPathsAndUnknownDrivesFail) {
  TempSite site;
  std::string host;
  DosLocation location;
  EXPECT_FALSE(LocateDosPath("", &location));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(ToHostPath("Q:\\X.TXT", &host));
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(DriveOfPath("Q:X"), -1);
  // Without a drive letter the answer is the current drive.
  EXPECT_EQ(DriveOfPath("X"), 2);
  site.AddDrive('D');
  EXPECT_EQ(DriveOfPath("d:\\X"), 3);
}

}  // namespace
}  // namespace dos
