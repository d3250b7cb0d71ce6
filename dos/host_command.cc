/*
 * Spawns a child from an argument vector, waits for that very child and splits its wait status
 * into an exit code or a signal number.
 */
#include "dos/host_command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace dos {

int RunHostCommand(const std::vector<std::string>& argv, HostCommandResult* result) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow from argv, which stays alive throughout the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child must not repeat what is still in our buffers.
  std::fflush(nullptr);
  pid_t pid;
  int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    // posix_spawnp returns its error number, so it is copied to errno for the caller.
    errno = rc;
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  *result = HostCommandResult();
  if (WIFEXITED(status)) {
    result->exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result->signal = WTERMSIG(status);
  }
  return 0;
}

}  // namespace dos
