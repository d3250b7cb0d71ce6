#include "dos/keyboard.h"

#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dos/process.h"
#include "tests/support/temp_site.h"

namespace {

// Checks inside a child process end it with status 1 and say why on stderr.
#define CHILD_EXPECT(cond)                                                      \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "child check failed (line %d): %s\n", __LINE__, #cond); \
      _exit(1);                                                                 \
    }                                                                           \
  } while (0)

// Exit status (or 128 + signal) of a child.
int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Runs body in a child that has no controlling terminal at all, as a service
// or a CI job has.
int RunWithoutTerminal(const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (setsid() < 0) _exit(2);
    body();
    _exit(0);
  }
  return Reap(pid);
}

TEST(KeyboardTest, WithoutTerminalNoKeyIsEverWaitingAndReadsRefuseAtOnce) {
  int rc = RunWithoutTerminal([] {
    CHILD_EXPECT(!dos::KeyWaiting());
    CHILD_EXPECT(dos::ReadKey() == -1);
    CHILD_EXPECT(dos::GetFreshKey() == -1);
    dos::FlushKeys();
    CHILD_EXPECT(!dos::KeyWaiting());
  });
  EXPECT_EQ(rc, 0);
}

// A child whose controlling terminal is a pseudo-terminal, so that its
// /dev/tty is the pty; the test types on the master side. The two pipes keep
// both sides in step: the child reports, the test answers.
class PtyChild {
 public:
  PtyChild() {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(tcgetattr(slave_, &original_), 0);
    EXPECT_EQ(pipe(report_), 0);
    EXPECT_EQ(pipe(answer_), 0);
  }
  ~PtyChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap(pid_);
    }
    if (master_ >= 0) close(master_);
    close(slave_);
    close(report_[0]);
    close(answer_[1]);
  }

  void Start(const std::function<void(PtyChild&)>& body) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(report_[0]);
      close(answer_[1]);
      if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(2);
      // The ending signals act as they do on a program started from a shell.
      for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
      body(*this);
      std::exit(0);  // the ordinary end: exit hooks run
    }
    close(report_[1]);
    close(answer_[0]);
  }

  // Child side.
  void Report(char c) { CHILD_EXPECT(write(report_[1], &c, 1) == 1); }
  char AwaitAnswer() {
    char c = 0;
    CHILD_EXPECT(read(answer_[0], &c, 1) == 1);
    return c;
  }
  void Say(const char* text) { CHILD_EXPECT(write(slave_, text, strlen(text)) > 0); }
  int slave() const { return slave_; }

  // Test side.
  char AwaitReport() {
    char c = 0;
    return read(report_[0], &c, 1) == 1 ? c : '\0';
  }
  void Answer(char c) { ASSERT_EQ(write(answer_[1], &c, 1), 1); }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits until the terminal holds exactly count unread input bytes.
  void AwaitPending(int count) {
    for (;;) {
      int n = -1;
      ASSERT_EQ(ioctl(slave_, FIONREAD, &n), 0);
      if (n == count) return;
      sched_yield();
    }
  }
  // What the terminal showed up to and including the marker character.
  std::string ShownUpTo(char marker) {
    std::string shown;
    char c;
    while (read(master_, &c, 1) == 1) {
      shown += c;
      if (c == marker) break;
    }
    return shown;
  }
  struct termios Settings() const {
    struct termios t = {};
    tcgetattr(slave_, &t);
    return t;
  }
  const struct termios& original() const { return original_; }
  int Finish() {
    int rc = Reap(pid_);
    pid_ = -1;
    return rc;
  }
  void Kill(int sig) { kill(pid_, sig); }
  // Closing the master side hangs the terminal up.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  int report_[2] = {-1, -1};
  int answer_[2] = {-1, -1};
  pid_t pid_ = -1;
  struct termios original_ = {};
};

bool EchoOff(const struct termios& t) { return !(t.c_lflag & ECHO) && !(t.c_lflag & ICANON); }

TEST(KeyboardTest, KeysOnTheTerminalAreSeenAndReadWithoutEcho) {
  PtyChild pty;
  pty.Start([](PtyChild& self) {
    CHILD_EXPECT(!dos::KeyWaiting());  // takes the terminal; nothing typed yet
    self.Report('R');

    // One key: waiting, read once, gone; nothing echoed.
    self.AwaitAnswer();
    CHILD_EXPECT(dos::KeyWaiting());
    CHILD_EXPECT(dos::KeyWaiting());  // asking again takes nothing away
    CHILD_EXPECT(dos::ReadKey() == 'x');
    CHILD_EXPECT(!dos::KeyWaiting());
    self.Say("|");

    // Enter and ESC come as DOS reads them.
    self.AwaitAnswer();
    CHILD_EXPECT(dos::ReadKey() == '\r');
    CHILD_EXPECT(dos::ReadKey() == dos::kKeyEscape);
    self.Say("|");

    // Typed keys are thrown away by FlushKeys.
    self.AwaitAnswer();
    CHILD_EXPECT(dos::KeyWaiting());
    dos::FlushKeys();
    CHILD_EXPECT(!dos::KeyWaiting());
    self.Report('F');
    CHILD_EXPECT(dos::ReadKey() == 'z');

    // GetFreshKey skips what was typed before and returns the next key.
    self.AwaitAnswer();
    self.Report('G');
    CHILD_EXPECT(dos::GetFreshKey() == 'n');
    self.Say("|");
  });

  ASSERT_EQ(pty.AwaitReport(), 'R');
  EXPECT_TRUE(EchoOff(pty.Settings()));

  pty.Type("x");
  pty.AwaitPending(1);
  pty.Answer('1');
  EXPECT_EQ(pty.ShownUpTo('|'), "|");

  pty.Type("\r\x1b");
  pty.AwaitPending(2);
  pty.Answer('2');
  EXPECT_EQ(pty.ShownUpTo('|'), "|");

  pty.Type("abc");
  pty.AwaitPending(3);
  pty.Answer('3');
  ASSERT_EQ(pty.AwaitReport(), 'F');
  pty.Type("z");

  pty.Type("old");
  pty.AwaitPending(3);
  pty.Answer('4');
  ASSERT_EQ(pty.AwaitReport(), 'G');
  pty.AwaitPending(0);  // GetFreshKey has thrown the old keys away
  pty.Type("n");
  EXPECT_EQ(pty.ShownUpTo('|'), "|");

  EXPECT_EQ(pty.Finish(), 0);
}

TEST(KeyboardTest, TerminalSettingsComeBackHoweverTheProgramEnds) {
  struct Case {
    const char* how;
    int signal;  // 0: the program ends by itself
  };
  const Case cases[] = {
      {"exit", 0},
      {"SIGINT", SIGINT},
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PtyChild pty;
    pty.Start([](PtyChild& self) {
      dos::KeyWaiting();
      self.Report('R');
      self.AwaitAnswer();
    });
    ASSERT_EQ(pty.AwaitReport(), 'R');
    ASSERT_TRUE(EchoOff(pty.Settings()));
    if (c.signal) {
      pty.Kill(c.signal);
    } else {
      pty.Answer('E');
    }
    EXPECT_EQ(pty.Finish(), c.signal ? 128 + c.signal : 0);
    struct termios after = pty.Settings();
    EXPECT_EQ(after.c_lflag, pty.original().c_lflag);
    EXPECT_EQ(after.c_iflag, pty.original().c_iflag);
  }
}

TEST(KeyboardTest, HangUpEndsTheWait) {
  PtyChild pty;
  pty.Start([](PtyChild& self) {
    CHILD_EXPECT(!dos::KeyWaiting());
    // The hang-up signal would end the program before the read could see it.
    signal(SIGHUP, SIG_IGN);
    self.Report('R');
    CHILD_EXPECT(dos::ReadKey() == -1);
    CHILD_EXPECT(!dos::KeyWaiting());
    CHILD_EXPECT(dos::GetFreshKey() == -1);
  });
  ASSERT_EQ(pty.AwaitReport(), 'R');
  pty.HangUp();
  EXPECT_EQ(pty.Finish(), 0);
}

// The words "stty -a" shows, split at blanks and semicolons.
std::set<std::string> SttyWords(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == ';') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.insert(word);
  return words;
}

TEST(KeyboardTest, StartedProgramGetsTheTerminalAsTheUserHadIt) {
  faxgate::testing::TempSite site;
  site.WriteFile("CFAX/CONVERT.EXE", "#!/bin/sh\nstty -a < /dev/tty > ../STTY.TXT\n");
  ASSERT_EQ(chmod(site.Host("CFAX/CONVERT.EXE").c_str(), 0755), 0);
  PtyChild pty;
  pty.Start([](PtyChild& self) {
    CHILD_EXPECT(!dos::KeyWaiting());
    CHILD_EXPECT(EchoOff(self.Settings()));
    dos::ProgramResult result;
    CHILD_EXPECT(dos::RunProgram("\\CFAX\\CONVERT.EXE", {}, &result) == 0);
    CHILD_EXPECT(result.completion_word() == 0);
    CHILD_EXPECT(EchoOff(self.Settings()));  // ours again afterwards
  });
  EXPECT_EQ(pty.Finish(), 0);
  std::set<std::string> words = SttyWords(site.ReadFile("STTY.TXT"));
  EXPECT_TRUE(words.count("echo")) << site.ReadFile("STTY.TXT");
  EXPECT_TRUE(words.count("icanon")) << site.ReadFile("STTY.TXT");
}

TEST(KeyboardTest, FakeKeySource) {
  std::deque<int> typed = {'a', 'b'};  // already typed
  std::deque<int> later = {'c', 'd'};  // typed while a read waits
  auto next = [](std::deque<int>& q) {
    int c = q.front();
    q.pop_front();
    return c;
  };
  dos::SetKeySourceForTest(dos::KeySource{
      [&] { return !typed.empty(); },
      [&] { return !typed.empty() ? next(typed) : !later.empty() ? next(later) : -1; }});
  EXPECT_TRUE(dos::KeyWaiting());
  EXPECT_EQ(dos::ReadKey(), 'a');
  EXPECT_EQ(dos::GetFreshKey(), 'c');  // 'b' was typed before: discarded
  EXPECT_FALSE(dos::KeyWaiting());
  typed = {'e'};
  dos::FlushKeys();
  EXPECT_EQ(dos::ReadKey(), 'd');
  EXPECT_EQ(dos::ReadKey(), -1);
  dos::SetKeySourceForTest(std::nullopt);
  typed = {'f'};
  // Without the fake the real keyboard answers: a child with no terminal.
  EXPECT_EQ(RunWithoutTerminal([] { CHILD_EXPECT(!dos::KeyWaiting()); }), 0);
}

}  // namespace
