// The site lock: one gateway program at a time works on a site.
//
// The lock is the file KVS\FAXGATE.LCK of the current drive (the gateway
// root's), held with flock for the whole run, so a holder that is killed
// never leaves it held; its text names the holder: "MAILHUB 1234".
//
// Who takes it: every pass, print tool and faxgate-list edit, and a board
// command (work, receive) started on its own, as the first thing after its
// help and drive checks, before it arms the watchdog or opens any file:
//
//   SiteLock lock;
//   if (Result locked = lock.Take("MAILHUB"); !locked) return locked.ExitStatus();
//
// Programs started by a holder (the board programs and FLIPSET a pass
// starts) run under the holder's lock and never take it: the holder names
// itself in FAXGATE_LOCK_HOLDER for its children, and Take of a program
// that finds the lock held by the process that variable names is ok at
// once without taking anything. So board programs call Take the same way
// whether a pass started them or a person did. A batch loop that only
// starts programs one after another takes none of its own.
//
// A program that finds the lock held otherwise tries again for up to 60
// seconds (FAXGATE_LOCK_WAIT sets another number of seconds, 0 for none),
// then says on the standard error stream who holds it and returns code
// kExitSiteLocked: the program ends with it, having done nothing.
#ifndef FAXGATE_LIB_SITE_LOCK_H_
#define FAXGATE_LIB_SITE_LOCK_H_

#include <string_view>

#include "dos/file_lock.h"
#include "lib/result.h"

namespace faxgate {

inline constexpr int kExitSiteLocked = 75;  // EX_TEMPFAIL: try again later
inline constexpr const char kSiteLockFile[] = "\\KVS\\FAXGATE.LCK";
inline constexpr int kSiteLockWaitSeconds = 60;

class SiteLock {
 public:
  // Takes the lock for program (its name as the holder's note gives it).
  // Ok when taken, or when this program runs under its holder's lock; code
  // kExitSiteLocked when another holds it after the wait; kExitNoSite when
  // the lock file cannot be made (no gateway root \KVS). Messages are shown.
  [[nodiscard]] Result Take(std::string_view program);

  // True when this object holds the lock (not when running under a holder's).
  bool held() const { return lock_.held(); }

  // Released when the object ends, or here.
  void Release() { lock_.Unlock(); }

 private:
  dos::FileLock lock_;
};

}  // namespace faxgate

#endif  // FAXGATE_LIB_SITE_LOCK_H_
