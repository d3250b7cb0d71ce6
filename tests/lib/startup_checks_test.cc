/*
 * Checks the two tests a program makes before it starts work: enough free disk space, and a fax
 * driver present on disk. The fixture gives each test its own temporary site and the banner name
 * MAILHUB, and the free-space figure is dictated through dos::SetDiskFreeForTest instead of read
 * from a real disk. Both the printed text and the returned code are compared, so a check that
 * fails silently, or warns but passes, is caught.
 */
#include "lib/startup_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dos/diskfree.h"
#include "lib/console.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

using ::faxgate::testing::TempSite;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// The message is 56 characters long and is padded to 68, so 12 spaces stand before the line break.
const std::string kWarning = "MAILHUB  - Warning! Less than 1000000 free bytes left on hard disk." +
                             std::string(68 - 56, ' ') + "\n";

class StartupChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsoleForTest();
    SetBanner("Version 2.3", "MAILHUB", " ");
  }
  void TearDown() override {
    dos::SetDiskFreeForTest(std::nullopt);
    ResetConsoleForTest();
  }

  // Runs CheckDiskSpace and returns what it printed; *status is its code.
  static std::string DiskSpaceOutput(int* status) {
    CaptureStdout();
    Result r = CheckDiskSpace();
    *status = r.code();
    return GetCapturedStdout();
  }

  TempSite site_;
};

TEST_F(StartupChecksTest, DiskSpaceEnoughIsSilent) {
  // 1000000 itself is still enough. The last value is 2^32 + 999999: cut to 32 bits it would be
  // 999999 and wrongly bring the warning.
  for (uint64_t bytes : {uint64_t{1000000}, uint64_t{1000001}, uint64_t{5} << 30,
                         (uint64_t{4} << 30) + 999999}) {
    dos::SetDiskFreeForTest(bytes);
    int status = -2;
    EXPECT_EQ(DiskSpaceOutput(&status), "") << bytes;
    EXPECT_EQ(status, 0) << bytes;
  }
}

TEST_F(StartupChecksTest, DiskSpaceLowWarnsAndGives255) {
  for (uint64_t bytes : {uint64_t{999999}, uint64_t{0}}) {
    dos::SetDiskFreeForTest(bytes);
    int status = 0;
    EXPECT_EQ(DiskSpaceOutput(&status), kWarning) << bytes;
    EXPECT_EQ(status, kExitLowDiskSpace) << bytes;
  }
}

// Debug mode changes the code alone: the warning is still printed, but the result is 0 and the
// program goes on.
TEST_F(StartupChecksTest, DiskSpaceLowContinuesUnderDebug) {
  SetDebug(true);
  dos::SetDiskFreeForTest(999999);
  int status = -2;
  EXPECT_EQ(DiskSpaceOutput(&status), kWarning);
  EXPECT_EQ(status, 0);
}

TEST_F(StartupChecksTest, DriverPresentIsOkAndSilent) {
  site_.WriteFile("CFAX/CFAXSEND.EXE", "program");
  CaptureStderr();
  for (const char* path : {"\\CFAX\\CFAXSEND.EXE", "\\cfax\\cfaxsend.exe", "C:\\CFAX\\CFAXSEND.EXE"}) {
    EXPECT_TRUE(CheckDriver(path).ok()) << path;
  }
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(StartupChecksTest, DriverMissingNamesItAndGives4) {
  // CFAX exists without the program, while GAMMA is not there at all; both give the same message.
  // It opens with UTIL, not with the banner name MAILHUB.
  site_.MakeDir("CFAX");
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {
      {"\\CFAX\\CFAXSEND.EXE", "UTIL     - ERROR: Driver \\CFAX\\CFAXSEND.EXE: No such file or directory\n"},
      {"\\GAMMA\\GCL.EXE", "UTIL     - ERROR: Driver \\GAMMA\\GCL.EXE: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    CaptureStderr();
    Result r = CheckDriver(c.path);
    EXPECT_EQ(GetCapturedStderr(), c.line);
    EXPECT_EQ(r.code(), kExitMissingDriver) << c.path;
    EXPECT_EQ(r.ExitStatus(), 4);
    EXPECT_NE(r.sys_error(), 0);
  }
}

}  // namespace
}  // namespace faxgate
