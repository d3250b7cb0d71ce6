#include "lib/site_lock.h"

#include <cstdlib>
#include <string>

#include "dos/file_lock.h"
#include "dos/process.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/front_door.h"
#include "lib/strutil.h"

namespace faxgate {

namespace {

constexpr const char kHolderVariable[] = "FAXGATE_LOCK_HOLDER";
constexpr const char kWaitVariable[] = "FAXGATE_LOCK_WAIT";
constexpr int kPollMilliseconds = 200;

int WaitSeconds() {
  const char* text = std::getenv(kWaitVariable);
  if (!text || !*text) return kSiteLockWaitSeconds;
  char* end = nullptr;
  long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds < 0) return kSiteLockWaitSeconds;
  return seconds > 86400 ? 86400 : static_cast<int>(seconds);
}

// The process id at the end of a holder's note ("MAILHUB 1234"); -1 if none.
int HolderProcess(const std::string& note) {
  size_t end = note.find_last_of("0123456789");
  if (end == std::string::npos) return -1;
  size_t begin = note.find_last_not_of("0123456789", end);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return std::atoi(note.substr(begin, end - begin + 1).c_str());
}

// True when the lock is held by the process that started this one (or by
// its starter), as FAXGATE_LOCK_HOLDER says and the note confirms.
bool UnderHoldersLock(const std::string& note) {
  const char* holder = std::getenv(kHolderVariable);
  if (!holder || !*holder) return false;
  const int holder_pid = std::atoi(holder);
  // A holder whose note the disk did not take is still known as the
  // program that started this one.
  if (holder_pid > 0 && holder_pid == dos::ParentProcessId()) return true;
  int pid = HolderProcess(note);
  return pid > 0 && pid == holder_pid;
}

std::string HolderText(std::string note) {
  TrimBlanks(&note);
  return note.empty() ? std::string("another program") : note;
}

}  // namespace

Result SiteLock::Take(std::string_view program) {
  const std::string name(program);
  const int wait_ms = WaitSeconds() * 1000;
  for (int waited = 0;; waited += kPollMilliseconds) {
    if (lock_.TryLock(kSiteLockFile) == 0) break;
    if (dos::LastErrorKind() != dos::ErrorKind::kWouldBlock) {
      const int error = dos::LastError();
      ShowErrorLinef("%s: the site lock KVS\\FAXGATE.LCK cannot be made: %s; run the program in "
                     "the gateway root KVS of drive C:",
                     name.c_str(), dos::ErrorText(error).c_str());
      return Result::Error(kExitNoSite, "the site lock cannot be made", error);
    }
    const std::string note = dos::ReadLockNote(kSiteLockFile);
    if (UnderHoldersLock(note)) return Result::Ok();
    if (waited >= wait_ms) {
      ShowErrorLinef("%s: the site is in use: KVS\\FAXGATE.LCK is held by %s; gave up after %d "
                     "seconds, nothing was done",
                     name.c_str(), HolderText(note).c_str(), wait_ms / 1000);
      return Result::Error(kExitSiteLocked, "the site lock is held by " + HolderText(note));
    }
    dos::SleepMilliseconds(kPollMilliseconds);
  }
  const std::string pid = std::to_string(dos::ProcessId());
  // A note that cannot be written costs only the holder's name in a
  // waiting program's message; the lock itself is held.
  lock_.WriteNote(name + " " + pid + "\n");
  dos::SetEnvironment(kHolderVariable, pid);
  return Result::Ok();
}

}  // namespace faxgate
