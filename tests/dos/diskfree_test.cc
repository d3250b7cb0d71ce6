/*
 * Compares the free space reported for the current drive with the host's own figure, and checks
 * the fixed answer that tests can set.
 */
#include "dos/diskfree.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_site.h"

namespace {

uint64_t HostFree(const std::string& dir) {
  struct statvfs vfs = {};
  EXPECT_EQ(statvfs(dir.c_str(), &vfs), 0);
  // The blocks open to ordinary users, widened before the multiplication so that it is done in 64
  // bits.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

TEST(DiskFreeTest, FreeSpaceOfTheCurrentDrivesRoot) {
  faxgate::testing::TempSite site;
  uint64_t before = HostFree(site.root());
  uint64_t got = dos::DiskFreeBytes();
  uint64_t after = HostFree(site.root());
  // Other programs may write meanwhile; a unit or width mistake is far larger.
  uint64_t low = std::min(before, after), high = std::max(before, after);
  uint64_t slack = 64u << 20;
  // The slack of 64 MiB is added here and not taken from low, which is unsigned and would wrap on
  // a nearly full disk.
  EXPECT_GE(got + slack, low);
  EXPECT_LE(got, high + slack);
}

TEST(DiskFreeTest, NothingOutsideTheDrives) {
  faxgate::testing::TempSite site;
  ASSERT_EQ(chdir("/"), 0);  // "/" is not on the site's only drive
  EXPECT_EQ(dos::DiskFreeBytes(), 0u);
}

TEST(DiskFreeTest, FixedAnswerForTests) {
  faxgate::testing::TempSite site;
  // The last value, 2 to the power 40, does not fit in 32 bits.
  for (uint64_t bytes : {uint64_t{0}, uint64_t{999999}, uint64_t{1} << 40}) {
    dos::SetDiskFreeForTest(bytes);
    EXPECT_EQ(dos::DiskFreeBytes(), bytes);
  }
  dos::SetDiskFreeForTest(std::nullopt);
  EXPECT_GT(dos::DiskFreeBytes(), 0u);
}

}  // namespace
