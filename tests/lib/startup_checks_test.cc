#include "lib/startup_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dos/diskfree.h"
#include "dos/stdout_redirect.h"
#include "lib/console.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

using ::faxgate::testing::TempSite;
using ::testing::ExitedWithCode;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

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

  // Runs CheckDiskSpace and returns what it printed.
  static std::string DiskSpaceOutput() {
    CaptureStdout();
    CheckDiskSpace();
    return GetCapturedStdout();
  }

  TempSite site_;
};

TEST_F(StartupChecksTest, DiskSpaceEnoughIsSilent) {
  for (uint64_t bytes : {uint64_t{1000000}, uint64_t{1000001}, uint64_t{5} << 30,
                         (uint64_t{4} << 30) + 999999}) {
    dos::SetDiskFreeForTest(bytes);
    EXPECT_EQ(DiskSpaceOutput(), "") << bytes;
  }
}

TEST_F(StartupChecksTest, DiskSpaceLowEndsTheProgramWith255) {
  for (uint64_t bytes : {uint64_t{999999}, uint64_t{0}}) {
    dos::SetDiskFreeForTest(bytes);
    // The warning goes to standard output; send it where the death test looks.
    EXPECT_EXIT(
        {
          dos::RedirectStdout(2);
          CheckDiskSpace();
        },
        ExitedWithCode(255), "Warning! Less than 1000000 free bytes left on hard disk.")
        << bytes;
  }
}

TEST_F(StartupChecksTest, DiskSpaceLowContinuesUnderDebug) {
  SetDebug(true);
  dos::SetDiskFreeForTest(999999);
  EXPECT_EQ(DiskSpaceOutput(), kWarning);
}

TEST_F(StartupChecksTest, DriverPresentReturns) {
  site_.WriteFile("CFAX/CFAXSEND.EXE", "program");
  CaptureStderr();
  CheckDriver("\\CFAX\\CFAXSEND.EXE");
  CheckDriver("\\cfax\\cfaxsend.exe");
  CheckDriver("C:\\CFAX\\CFAXSEND.EXE");
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(StartupChecksTest, DriverMissingEndsTheProgramWith4) {
  site_.MakeDir("CFAX");
  EXPECT_EXIT(CheckDriver("\\CFAX\\CFAXSEND.EXE"), ExitedWithCode(4),
              "^UTIL     - ERROR: Driver \\\\CFAX\\\\CFAXSEND\\.EXE: "
              "No such file or directory\n$");
  EXPECT_EXIT(CheckDriver("\\GAMMA\\GCL.EXE"), ExitedWithCode(4),
              "^UTIL     - ERROR: Driver \\\\GAMMA\\\\GCL\\.EXE: No such file or directory\n$");
}

}  // namespace
}  // namespace faxgate
