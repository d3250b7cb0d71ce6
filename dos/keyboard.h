// The keyboard: the controlling terminal (/dev/tty), read without echo.
//
// With no terminal (a service, CI) no key is ever waiting and every read
// gives -1 at once: nothing ever waits for a key that cannot come. A read
// that must wait gives up after a bounded time (kKeyWaitLimitSeconds) or when
// the terminal goes away, and then also gives -1, the refusing answer.
#ifndef FAXGATE_DOS_KEYBOARD_H_
#define FAXGATE_DOS_KEYBOARD_H_

#include <functional>
#include <optional>

namespace dos {

constexpr int kKeyEscape = 0x1B;
constexpr int kKeyWaitLimitSeconds = 600;

// True when a key is waiting (kbhit); never blocks.
bool KeyWaiting();

// Reads one key without echo, waiting for it (bounded); the key's byte, or
// -1 when there is no terminal, it went away, the wait limit passed or a
// stop signal came (dos/stop_signals.h).
int ReadKey();

// Discards every key already typed.
void FlushKeys();

// Discards keys already typed, then waits for one (bounded) and returns it
// without echo; -1 as ReadKey.
int GetFreshKey();

// A started program gets the terminal as the user had it, not in our mode:
// RunProgram releases the keyboard before the start and reclaims it after.
// Both do nothing when the keyboard was never used.
void ReleaseKeyboard();
void ReclaimKeyboard();

// Test seam: a fake keyboard. poll() answers whether a key is waiting;
// read() returns the next key or -1. Pass nullptr functions to restore the
// terminal.
struct KeySource {
  std::function<bool()> poll;
  std::function<int()> read;
};
void SetKeySourceForTest(std::optional<KeySource> source);

// True when standard input is a terminal (a person typing, not a pipe or a
// file).
bool StandardInputIsTerminal();

}  // namespace dos

#endif  // FAXGATE_DOS_KEYBOARD_H_
