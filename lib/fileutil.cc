#include "lib/fileutil.h"

#include <climits>
#include <ctime>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/diskfree.h"
#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/resolve.h"
#include "dos/syserror.h"

namespace faxgate {

namespace {

// True when both paths name the same host file, so that truncating the
// destination would destroy the source.
bool SameFile(std::string_view a, std::string_view b) {
  std::string host_a;
  std::string host_b;
  if (!dos::ToHostPath(a, &host_a) || !dos::ToHostPath(b, &host_b)) return false;
  return host_a == host_b;
}

// The copy of CopyFile. With exclusive the destination must not exist yet
// (it is never truncated); *created tells whether this call made it.
int CopyFileImpl(std::string_view from, std::string_view to, bool exclusive, bool* created) {
  *created = false;
  if (SameFile(from, to)) {
    dos::SetLastErrorKind(dos::ErrorKind::kExists);
    return kFileCopyFailed;
  }
  dos::UniqueHandle in(dos::OpenHandle(from, dos::kOpenRead, dos::kDenyAll));
  if (!in.valid()) return kFileCopyFailed;
  const unsigned create = exclusive ? dos::kOpenExclusive : dos::kOpenTruncate;
  dos::UniqueHandle out(
      dos::OpenHandle(to, dos::kOpenWrite | dos::kOpenCreate | create, dos::kDenyAll));
  if (!out.valid()) return kFileCopyFailed;
  *created = exclusive;

  char block[kCopyBlockSize];
  for (;;) {
    long n = dos::ReadHandle(in.get(), block, sizeof block);
    if (n < 0) return kFileCopyFailed;
    if (n == 0) break;
    if (dos::WriteHandle(out.get(), block, static_cast<size_t>(n)) != n) {
      return kFileCopyFailed;
    }
  }
  std::time_t stamp = 0;
  if (dos::GetHandleTime(in.get(), &stamp) == 0) dos::SetHandleTime(out.get(), stamp);
  // The copy of a move is all that is left once the source is deleted: it
  // must be on the disk by then, not only in the host's cache.
  if (exclusive && dos::SyncHandle(out.get()) != 0) return kFileCopyFailed;
  // A failed close can mean data that never reached the disk.
  if (out.reset() != 0) return kFileCopyFailed;
  return 0;
}

// The decimal number at the start of a name, 0 when it has none; large
// numbers stop growing rather than overflow.
int LeadingNumber(std::string_view name) {
  int value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    int digit = c - '0';
    if (value > (INT_MAX - 1 - digit) / 10) return INT_MAX - 1;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

int FileExists(std::string_view path) { return dos::PathExists(path) ? 1 : 0; }

uint64_t DiskFreeBytes() { return dos::DiskFreeBytes(); }

int CopyStream(dos::Stream& in, dos::Stream& out) {
  char block[kCopyBlockSize];
  for (;;) {
    size_t n = in.Read(block, sizeof block);
    if (n == 0) break;
    if (out.Write(block, n) != n) return kStreamCopyFailed;
  }
  if (in.error() || out.error()) return kStreamCopyFailed;
  return 0;
}

int CopyFile(std::string_view from, std::string_view to) {
  bool created = false;
  return CopyFileImpl(from, to, false, &created);
}

int MoveFile(std::string_view from, std::string_view to) {
  if (dos::RenameFile(from, to) == 0) return 0;
  if (dos::LastErrorKind() != dos::ErrorKind::kCrossDevice) return kMoveFailed;
  // A rename never replaces; neither does the copy that stands in for it.
  if (FileExists(to)) return kMoveFailed;
  bool created = false;
  if (CopyFileImpl(from, to, true, &created) != 0) {
    if (created) dos::DeleteFile(to);
    return kMoveFailed;
  }
  if (dos::DeleteFile(from) != 0) return kMoveFailed;
  return 0;
}

int DeleteFiles(std::string* pattern) {
  dos::PathParts parts;
  dos::SplitPath(*pattern, &parts);
  const std::string prefix = parts.drive + parts.dir;
  std::vector<dos::FoundFile> found;
  dos::FindFiles(*pattern, dos::kAttrNormal, &found);
  int failures = 0;
  for (const dos::FoundFile& file : found) {
    *pattern = prefix + file.name;
    if (dos::DeleteFile(*pattern) != 0) ++failures;
  }
  return failures;
}

int NextMessageNumber(std::string_view dir) {
  if (!dos::IsDirectory(dir)) dos::MakeDirectory(dir);
  std::string pattern(dir);
  if (!pattern.empty() && !dos::IsSeparator(pattern.back()) && pattern.back() != ':') {
    pattern += '\\';
  }
  pattern += "*.msg";
  std::vector<dos::FoundFile> found;
  dos::FindFiles(pattern, dos::kAttrNormal, &found);
  int largest = 0;
  for (const dos::FoundFile& file : found) {
    std::string_view name = file.name;
    int number = LeadingNumber(name.substr(0, name.find('.')));
    if (number > largest) largest = number;
  }
  return largest + 1;
}

}  // namespace faxgate
