/*
 * Keeps a remote's call count, received pages and log as host files below one folder. Open sets
 * the path that the other methods build on, so it must succeed before they are used. CountCall
 * gives out the number that KeepPages and Log then take, which ties a TIFF and a log line to the
 * same call.
 */
#include "boards/line/remote_folder.h"

#include <cstdio>
#include <ctime>

#include "boards/pages/page_files.h"
#include "dos/host_dirs.h"
#include "dos/host_file.h"
#include "dos/syserror.h"

namespace faxgate::boards {

namespace {

constexpr const char kRemotesName[] = "REMOTE";
constexpr const char kCountName[] = "CALLS";
constexpr const char kLogName[] = "CALLS.LOG";

// Call this straight after the failure: it reads the last error, which another host call in
// between could replace.
Result HostError(const std::string& path) {
  int error = dos::LastError();
  return Result::Error(-1, path + ": " + dos::ErrorText(error), error);
}

// A folder below dir, found ignoring case or made in upper case.
Result SubFolder(const std::string& dir, const std::string& name, std::string* path) {
  // A folder already there under another case is used as it is; on a host that tells cases apart,
  // a second one would split the remote's count and log.
  std::string found;
  *path = dir + "/" + (dos::FindHostName(dir, name, &found) ? found : name);
  if (dos::MakeHostDirectories(*path) != 0) return HostError(*path);
  return Result::Ok();
}

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The _r form fills the caller's own tm, so threads logging at once do not share a buffer.
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace

Result WriteFaxPages(const std::string& host_path, std::span<const FaxPage> pages) {
  std::vector<FaxPage> fitted;
  // The fitted pages are a separate list; the caller's pages keep their own width.
  for (const FaxPage& page : pages) fitted.push_back(FitToFaxWidth(page));
  return WriteFaxTiff(host_path, fitted, FaxCoding::kG4);
}

std::string CallPagesName(int call) {
  char name[32];
  // Four digits are the least, not the most: 7 gives CALL0007.TIF and 12345 gives CALL12345.TIF.
  std::snprintf(name, sizeof name, "CALL%04d.TIF", call);
  return name;
}

Result RemoteFolder::Open(const std::string& drive_root, const std::string& digits, RemoteFolder* folder) {
  std::string remotes;
  Result r = SubFolder(drive_root, kRemotesName, &remotes);
  if (r.ok()) r = SubFolder(remotes, digits, &folder->path_);
  return r;
}

Result RemoteFolder::CountCall(int* call) {
  const std::string path = path_ + "/" + kCountName;
  // Two boards may call the same number at once: the count is read and
  // replaced under the folder's lock.
  dos::HostDirectoryLock lock;
  if (lock.Lock(path, true) != 0) return HostError(path_);
  std::string text;
  // Stays 0 when there is no count file yet, which makes the first call number 1.
  int count = 0;
  if (dos::ReadHostFile(path, 64, &text) == 0) {
    // Text without a leading number, such as an empty file, fails the scan, and "-3" fails the
    // sign test; either way the file is left as it is.
    if (std::sscanf(text.c_str(), "%d", &count) != 1 || count < 0) {
      return Result::Error(-1, path + ": not a call count");
    }
  } else if (dos::LastErrorKind() != dos::ErrorKind::kNotFound) {
    // A count that cannot be read is not started again from nothing.
    return HostError(path);
  }
  *call = count + 1;
  // The new count is stored before the call goes any further, so a call that fails later still
  // uses up its number.
  if (dos::ReplaceHostFile(path, std::to_string(*call) + "\n") != 0) return HostError(path);
  return Result::Ok();
}

Result RemoteFolder::KeepPages(int call, std::span<const FaxPage> pages) const {
  if (pages.empty()) return Result::Ok();
  return WriteFaxPages(path_ + "/" + CallPagesName(call), pages);
}

Result RemoteFolder::Log(const CallLogEntry& entry) const {
  char line[256];
  std::snprintf(line, sizeof line, "%s  call %d  csid \"%s\"  pages %d  %d bit/s  %d bad rows  %s\n",
                LocalTimeText().c_str(), entry.call, entry.csid.c_str(), entry.pages, entry.bit_rate,
                entry.bad_rows, entry.result.c_str());
  const std::string path = path_ + "/" + kLogName;
  if (dos::AppendHostFile(path, line) != 0) return HostError(path);
  return Result::Ok();
}

}  // namespace faxgate::boards
