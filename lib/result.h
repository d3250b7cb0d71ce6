// The one way a faxgate operation reports how it went.
//
// An operation that can fail returns a Result (or a value beside one). A
// Result is ok, or carries the code the caller reports or acts on, the
// system error that caused it (an errno value captured inside dos/, 0 when
// the failure is not a system error) and a short text that names what
// failed, for the console line a caller prints. Codes are the system's own
// where it has them: -1 for a plain failure, 30001..30003 for the file
// operations, a board or child program's status, a converter's status.
//
// Nothing here ends the process or prints: callers decide, and only a
// program's top function chooses its exit status.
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
  int sys_error() const { return sys_error_; }  // errno from dos/, or 0
  const std::string& what() const { return what_; }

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
