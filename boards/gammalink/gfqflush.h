// GFQFLUSH.EXE: copies one queue of the store to a file, optionally only
// one user's records, and with -p1 removes what it copied from the store.
//
//   GFQFLUSH [-p1] [-uUSER] queue output-file
//
// queue is 1 Pending, 2 Received, 3 Sent, 4 Conversion, 5 Control or 6
// Control Done. The user may stand in double quotes, -u"PALLEX", as the
// gateway writes it (no shell takes them off); records are taken whose user
// is exactly that text. -p0 is the same as no purge switch. The output holds
// the 516-byte records one after another, their queue number set; it is
// written whole before anything is removed from the store, so a crash can
// copy a record twice but never lose one.
//
// Exit status: 0 copied; 1 bad command line; 2 the store cannot be read or
// changed; 3 the output file cannot be written.
#ifndef FAXGATE_BOARDS_GAMMALINK_GFQFLUSH_H_
#define FAXGATE_BOARDS_GAMMALINK_GFQFLUSH_H_

#include <optional>
#include <span>
#include <string>

namespace faxgate::boards::gamma {

inline constexpr int kFlushOk = 0;
inline constexpr int kFlushUsage = 1;
inline constexpr int kFlushStoreFailed = 2;
inline constexpr int kFlushOutputFailed = 3;

struct FlushRequest {
  bool purge = false;
  std::optional<std::string> user;
  int queue = 0;
  std::string output;
};

// Reads the command line; false with a message for a bad one.
bool ParseFlushArgs(std::span<char* const> args, FlushRequest* request, std::string* error);

// Does the copy; the exit status.
int FlushQueue(const FlushRequest& request);

int GfqflushMain(std::span<char* const> args);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_GFQFLUSH_H_
