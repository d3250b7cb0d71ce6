#include "dos/process_group.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

#include "dos/stop_signals.h"

extern char** environ;

namespace dos {

namespace {

// The child's attributes: a process group of its own, and the default
// handling of the stop signals (a child must not inherit ours).
int PrepareAttributes(posix_spawnattr_t* attr) {
  int rc = posix_spawnattr_init(attr);
  if (rc != 0) return rc;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  rc = posix_spawnattr_setpgroup(attr, 0);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(attr, &defaults);
  if (rc == 0) rc = posix_spawnattr_setflags(attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  if (rc != 0) posix_spawnattr_destroy(attr);
  return rc;
}

}  // namespace

int RunInOwnGroup(const std::vector<std::string>& argv, const std::string& output_path,
                  HostCommandResult* result) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  int rc = PrepareAttributes(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0666);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  std::fflush(nullptr);
  pid_t pid;
  rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  *result = HostCommandResult();
  if (WIFEXITED(status)) result->exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result->signal = WTERMSIG(status);
  return 0;
}

void PauseUnlessStopped(double seconds) {
  // Short steps, so that a stop ends the pause within a tenth of a second
  // even when the signal came just before the sleep began.
  constexpr long kStepNs = 100 * 1000 * 1000;
  long long left_ns = static_cast<long long>(seconds * 1e9);
  while (left_ns > 0 && !StopRequested()) {
    timespec step{0, left_ns < kStepNs ? static_cast<long>(left_ns) : kStepNs};
    nanosleep(&step, nullptr);
    left_ns -= step.tv_nsec;
  }
}

}  // namespace dos
