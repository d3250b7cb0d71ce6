#include "dos/process.h"

#include <signal.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "dos/keyboard.h"
#include "dos/last_failure.h"
#include "dos/resolve.h"

extern char** environ;

namespace dos {

namespace {

ProgramRunner& FakeRunner() {
  static ProgramRunner runner;
  return runner;
}

// While the program runs, the break key is the program's: like DOS, the caller
// stays and sees a program ended by the break key. The caller's actions come
// back afterwards.
class BreakKeyToChild {
 public:
  BreakKeyToChild() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    have_int_ = sigaction(SIGINT, &ignore, &old_int_) == 0;
    have_quit_ = sigaction(SIGQUIT, &ignore, &old_quit_) == 0;
  }
  ~BreakKeyToChild() {
    if (have_int_) sigaction(SIGINT, &old_int_, nullptr);
    if (have_quit_) sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  BreakKeyToChild(const BreakKeyToChild&) = delete;
  BreakKeyToChild& operator=(const BreakKeyToChild&) = delete;

  // Signals the child must take with their default action: those the caller
  // did not ignore itself (an ignored break key stays ignored, as system()
  // does it).
  void AddDefaults(sigset_t* set) const {
    if (!have_int_ || old_int_.sa_handler != SIG_IGN) sigaddset(set, SIGINT);
    if (!have_quit_ || old_quit_.sa_handler != SIG_IGN) sigaddset(set, SIGQUIT);
  }

 private:
  struct sigaction old_int_ = {};
  struct sigaction old_quit_ = {};
  bool have_int_ = false;
  bool have_quit_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_) posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  int Set(const sigset_t& defaults) {
    if (!ok_) return ENOMEM;
    sigset_t none;
    sigemptyset(&none);
    int rc = posix_spawnattr_setsigdefault(&attr_, &defaults);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    return rc;
  }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

int WaitFor(pid_t pid, int* status) {
  for (;;) {
    if (waitpid(pid, status, 0) == pid) return 0;
    if (errno != EINTR) return -1;
  }
}

int Spawn(const std::string& host, std::string_view program, const std::vector<std::string>& args,
          ProgramResult* result) {
  std::vector<std::string> texts;
  texts.reserve(args.size() + 1);
  texts.emplace_back(program);
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (auto& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  // Output the caller wrote before the start comes before the program's.
  std::fflush(nullptr);

  BreakKeyToChild break_key;
  sigset_t defaults;
  sigemptyset(&defaults);
  break_key.AddDefaults(&defaults);
  SpawnAttributes attributes;
  int rc = attributes.Set(defaults);
  if (rc != 0) {
    errno = rc;
    return -1;
  }

  ReleaseKeyboard();
  pid_t pid = -1;
  rc = posix_spawn(&pid, host.c_str(), nullptr, attributes.get(), argv.data(), environ);
  int status = 0;
  int wait_rc = rc == 0 ? WaitFor(pid, &status) : -1;
  int wait_errno = errno;
  ReclaimKeyboard();

  if (rc != 0) {
    // The file is there (it was looked at before), so ENOENT can only mean
    // that the interpreter its "#!" line names is missing: it cannot be
    // started, which is not the same as not being there.
    errno = rc == ENOENT || rc == ENOTDIR ? ENOEXEC : rc;
    return -1;
  }
  if (wait_rc != 0) {
    errno = wait_errno;
    return -1;
  }

  ProgramResult r;
  if (WIFEXITED(status)) {
    r.exit_status = WEXITSTATUS(status);
    r.termination = kEndedNormally;
  } else if (WIFSIGNALED(status)) {
    r.exit_status = 0;
    r.termination = WTERMSIG(status) == SIGINT ? kEndedByBreak : kEndedBySignal;
  }
  if (result) *result = r;
  return 0;
}

// A program that could not be started, or did not end with 0, is noted.
int NoteProgramEnd(int rc, std::string_view program, const ProgramResult* result) {
  if (rc != 0) {
    NoteFailure("cannot start", program);
  } else if (result && result->termination != kEndedNormally) {
    NoteFailure(result->termination == kEndedByBreak ? "the break key ended" : "a signal ended",
                program, false);
  } else if (result && result->exit_status != 0) {
    NoteFailure(std::string(program) + " ended with status", std::to_string(result->exit_status),
                false);
  }
  return rc;
}

int RunProgramOnce(std::string_view program, const std::vector<std::string>& args,
                   ProgramResult* result) {
  if (const auto& fake = FakeRunner()) return fake(program, args, result);

  std::string host;
  if (!ToHostPath(program, &host)) {
    errno = ENOENT;  // on no drive there is no such file
    return -1;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    if (errno == ENOTDIR) errno = ENOENT;  // a file where a directory should be
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EACCES;  // a directory or a device is there, but no program
    return -1;
  }
  return Spawn(host, program, args, result);
}

}  // namespace

int RunProgram(std::string_view program, const std::vector<std::string>& args,
               ProgramResult* result) {
  ProgramResult local;
  ProgramResult* out = result ? result : &local;
  return NoteProgramEnd(RunProgramOnce(program, args, out), program, out);
}

void SetProgramRunnerForTest(ProgramRunner runner) { FakeRunner() = std::move(runner); }

int SetEnvironment(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : -1;
}

}  // namespace dos
