// Running the real flipset binary from a test: with no terminal (as the
// gateway and CI run it), its standard output captured.
#ifndef FAXGATE_TESTS_FLIPSET_RUN_FLIPSET_H_
#define FAXGATE_TESTS_FLIPSET_RUN_FLIPSET_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace flipset::testfiles {

// Reads a child's output pipe or terminal: waits for data at most this long,
// so that a program that hangs fails the test instead of stalling it.
inline constexpr int kQuietLimitMillis = 30000;

inline std::string Binary() { return std::string(FAXGATE_BIN_DIR) + "/flipset"; }

inline std::vector<char*> Argv(const std::string& bin, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(bin.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

inline int ExitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Reads what is there within the quiet limit; false at the end of output.
inline bool ReadSome(int fd, std::string* out) {
  struct pollfd p = {fd, POLLIN, 0};
  int rc;
  do {
    rc = poll(&p, 1, kQuietLimitMillis);
  } while (rc < 0 && errno == EINTR);
  if (rc <= 0) return false;
  char buf[4096];
  ssize_t n;
  do {
    n = read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;  // end of file, or EIO once the terminal's other side is gone
  out->append(buf, static_cast<size_t>(n));
  return true;
}

struct Result {
  int status = -1;
  std::string out;
};

// Starts flipset with no terminal (a session of its own), as the gateway
// and CI run it: its process, with *out the pipe its standard output goes
// to.
inline pid_t StartFlipsetBinary(const std::vector<std::string>& args, int* out) {
  int pipefd[2];
  EXPECT_EQ(pipe(pipefd), 0);
  const std::string bin = Binary();
  std::vector<char*> argv = Argv(bin, args);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    close(pipefd[1]);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  *out = pipefd[0];
  return pid;
}

// Runs flipset as StartFlipsetBinary starts it, to its end; standard
// output is captured.
inline Result RunFlipsetBinary(const std::vector<std::string>& args) {
  int out = -1;
  pid_t pid = StartFlipsetBinary(args, &out);
  Result r;
  while (ReadSome(out, &r.out)) {
  }
  close(out);
  r.status = ExitStatus(pid);
  return r;
}

}  // namespace flipset::testfiles

#endif  // FAXGATE_TESTS_FLIPSET_RUN_FLIPSET_H_
