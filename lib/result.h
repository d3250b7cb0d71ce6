// The one way a faxgate operation reports how it went.
//
// An operation that can fail returns a Result (or a value beside one). A
// Result is ok, or carries the code the caller reports or acts on, the
// system error that caused it (captured inside dos/ at the failed call, 0
// when the failure is not a system error) and a short text that names what
// failed. Nothing here ends the process or prints: the module that meets a
// failure shows its console line (lib/console) where the system has one,
// callers decide what follows, and only a program's top function chooses
// its exit status.
//
// How the system's integer codes map onto a Result, and where they stay
// plain integers:
//   0                  ok. Everywhere.
//   -1                 a plain failure (the operation's own meaning: not
//                      found, cannot open, refused). Result::Error(-1, ...).
//   30001..30003       the file operations' codes (kFileCopyFailed,
//                      kMoveFailed, ... in lib/fileutil.h); they stay ints
//                      where the passes compare them or print them in a
//                      console line ("File conversion error 30002").
//   1..17              the setup store's fatal codes; the code is the exit
//                      status of the program that meets it (lib/setup_store.h).
//   4, 255, 78, 75     start-up refusals that become the exit status:
//                      a board program missing, too little disk space, a
//                      watchdog that cannot be armed, the site lock held.
//   0..255 and words   a child program's exit status, and the CFAX
//                      completion word (termination kind in the high byte),
//                      stay ints: they are the board's interface, compared
//                      with the board's documented values.
// A Result's code is the program's exit status when the top function ends
// with it (ExitStatus), so a refusal keeps the status the system gives it.
#ifndef FAXGATE_LIB_RESULT_H_
#define FAXGATE_LIB_RESULT_H_

#include <string>
#include <utility>

namespace faxgate {

class [[nodiscard]] Result {
 public:
  Result() = default;  // ok
  static Result Ok() { return Result(); }
  static Result Error(int code, std::string what, int sys_error = 0) {
    Result r;
    r.code_ = code == 0 ? -1 : code;
    r.sys_error_ = sys_error;
    r.what_ = std::move(what);
    return r;
  }

  bool ok() const { return code_ == 0; }
  explicit operator bool() const { return ok(); }
  int code() const { return code_; }            // 0 when ok
  int sys_error() const { return sys_error_; }  // the system error number, or 0
  const std::string& what() const { return what_; }

  // The exit status a program ends with for this result: the code, as the
  // process status carries it (-1 becomes 255).
  int ExitStatus() const { return code_ & 0xFF; }

  // Ignoring a result on purpose says so.
  void IgnoreError() const {}

 private:
  int code_ = 0;
  int sys_error_ = 0;
  std::string what_;
};

// A value or the reason there is none.
template <typename T>
struct [[nodiscard]] ResultOr {
  Result result;
  T value{};
  bool ok() const { return result.ok(); }
};

}  // namespace faxgate

#endif  // FAXGATE_LIB_RESULT_H_
