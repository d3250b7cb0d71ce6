// The site's board settings: BOARD.CFG in the drive root, read once.
//
// The file is described in board_settings.cc. Without it every number
// answers as a fax machine and takes every page, and there is no print
// command.
#ifndef FAXGATE_BOARDS_LINE_BOARD_SETTINGS_H_
#define FAXGATE_BOARDS_LINE_BOARD_SETTINGS_H_

#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace faxgate::boards {

inline constexpr const char kBoardSettingsName[] = "BOARD.CFG";
inline constexpr size_t kMaxCsidLength = 20;  // a T.30 station id's length

// What stands behind a site's line.
enum class LineKind {
  kSimulated,  // a T.30 session with a simulated remote fax machine
  kRules,      // the outcome straight from the rules, no fax session
  kModem,      // a Class 1 fax modem on a serial port (modem_device)
};

// How a remote number answers once it is not busy any more.
enum class AnswerKind { kFax, kBusy, kNoAnswer, kNoDialTone, kVoice };

// The fax modems a remote can offer, slowest first.
enum class ModemKind { kV27ter, kV29, kV17 };

// Compressions a remote can receive (bits of RemoteMachine::compressions).
inline constexpr unsigned kCompressT4OneD = 1;  // T.4 one-dimensional (MH)
inline constexpr unsigned kCompressT4TwoD = 2;  // T.4 two-dimensional (MR)
inline constexpr unsigned kCompressT6 = 4;      // T.6 (MMR); needs ECM
inline constexpr unsigned kCompressAll = kCompressT4OneD | kCompressT4TwoD | kCompressT6;

// A remote fax machine as the [line] rules describe it.
struct RemoteMachine {
  std::string pattern = "*";  // the dial digits it answers for
  AnswerKind answer = AnswerKind::kFax;
  int busy_calls = 0;        // busy for the first busy_calls calls
  int hang_up_after = 0;     // hangs up after this page; 0 never
  std::string csid;          // its station id; empty gives its digits
  int seconds_per_page = 30; // line time of a page on the rules line
  ModemKind fastest_modem = ModemKind::kV17;
  unsigned compressions = kCompressAll;
  bool ecm = true;
  double noise_dbm0 = -100;   // line noise at the receiver; -100 is none
  double attenuation_db = 0;  // loss of the line, each way
};

struct BoardSettings {
  LineKind line = LineKind::kSimulated;
  std::string modem_device;  // the modem line's serial port ("/dev/ttyUSB0")
  std::vector<RemoteMachine> remotes;  // in file order; the first match wins
  std::vector<std::string> print_command;  // program and its arguments; empty: none
};

// Reads drive_root/BOARD.CFG (its name matched ignoring case). A missing file
// gives the defaults; an unreadable or damaged one is an error whose text
// names the file and, for a damaged line, its number.
Result ReadBoardSettings(const std::string& drive_root, BoardSettings* settings);

// Parses the text of a BOARD.CFG; file_name goes into the error texts.
Result ParseBoardSettings(std::string_view text, const std::string& file_name,
                          BoardSettings* settings);

// The remote that answers for the given dial digits: the first rule whose
// pattern matches, or a fax machine that takes everything.
RemoteMachine RemoteFor(const BoardSettings& settings, std::string_view digits);

// The digits of a dial string ("9,555-1234" gives "95551234").
std::string DialDigits(std::string_view dial_string);

// True when the digits match a pattern of digits, "?" (one digit) and "*"
// (any run of digits).
bool MatchDialPattern(std::string_view pattern, std::string_view digits);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_BOARD_SETTINGS_H_
