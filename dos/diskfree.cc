/*
 * Reports the free space of the current drive from the host's file system, unless a test has set a
 * fixed answer.
 */
#include "dos/diskfree.h"

#include <sys/statvfs.h>

#include <limits>
#include <string>

#include "dos/drives.h"

namespace dos {

namespace {

std::optional<uint64_t>& FakeDiskFree() {
  static std::optional<uint64_t> bytes;
  return bytes;
}

}  // namespace

uint64_t DiskFreeBytes() {
  // Tests for presence, not value, so a faked 0 counts as a full disk.
  if (FakeDiskFree()) return *FakeDiskFree();
  int drive = CurrentDrive();
  if (drive < 0) return 0;
  std::string root = DriveRoot(drive);
  if (root.empty()) return 0;
  struct statvfs vfs = {};
  if (statvfs(root.c_str(), &vfs) != 0) return 0;
  uint64_t blocks = vfs.f_bavail;
  // f_bavail is counted in fragments; f_bsize stands in where f_frsize is 0.
  uint64_t block_size = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // Dividing first detects a product beyond 64 bits without overflowing; the answer is then the
  // largest value.
  if (block_size != 0 && blocks > std::numeric_limits<uint64_t>::max() / block_size) {
    return std::numeric_limits<uint64_t>::max();
  }
  return blocks * block_size;
}

void SetDiskFreeForTest(std::optional<uint64_t> bytes) { FakeDiskFree() = bytes; }

}  // namespace dos
