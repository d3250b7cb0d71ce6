// BOARD.CFG, the board substitutes' settings in the site's drive root.
//
// A text file of lines; blank lines and comments (from ";" to the end of a
// line, or a line starting with "#") are ignored, as is the case of every
// name and word except quoted texts.
//
//   [line]
//   line = simulated            ; simulated (the default), rules, or
//                               ; modem <device>: a Class 1 fax modem
//   <pattern> = <clause>, <clause>, ...
//
//   [print]
//   command = lp -d office      ; FAXP and SHEETOUT hand their pages to it
//
// [line] holds one rule per remote number. A pattern is matched against the
// digits of the dial string (every other character of it is dropped):
// digits stand for themselves, "?" for one digit and "*" for any run, so
// "5551234" is one number, "555*" a range and "*" every number. The first
// rule that matches wins; a number no rule matches answers as a fax machine
// that takes every page. The clauses of a rule:
//
//   answer                 answers as a fax machine (the default)
//   busy                   always busy
//   busy <n>               busy for its first n calls, then answers
//   no answer              never answers
//   no dial tone           the line gives no dial tone
//   voice                  a person answers: not a fax machine
//   hang up after <k>      hangs up after page k (k >= 1)
//   csid "<text>"          its station id (up to 20 characters); without
//                          it the remote gives its digits
//   seconds per page <n>   line time of a page on the rules line (30)
//   modem <m>              its fastest modem: V.17 (14400 bit/s, the
//                          default), V.29 (9600) or V.27ter (4800); it
//                          offers the slower ones too
//   compression <c> ...    what it can receive: t4-1d, t4-2d, t6 (all by
//                          default; t4-1d is always offered, as T.30 wants)
//   ecm yes|no             error correction mode offered (yes)
//   noise <dBm0>           white noise level on the line (none)
//   attenuation <dB>       loss of the line, each way (0)
//
// "line = rules" takes each call's outcome from the rules alone, without a
// fax session (quick, for tests of the boards' own rules). "line = modem
// /dev/ttyUSB0" dials real numbers through the Class 1 fax modem on that
// serial port; the remote rules then apply to no call. The call counts of
// "busy <n>" are kept per number under REMOTE\ in the drive root, so they
// hold across runs.
//
// [print] command: the program and its arguments, separated by blanks
// ("..." keeps blanks in one argument); no shell is involved. The print
// programs add the file to print as the last argument.
//
// A line that is none of these is an error naming the file and the line.
#include "boards/line/board_settings.h"

#include <cctype>
#include <charconv>

#include "dos/host_file.h"
#include "dos/syserror.h"

namespace faxgate::boards {

namespace {

constexpr size_t kMaxSettingsBytes = 1 << 20;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The line without its comment (";" outside quotes).
std::string_view StripComment(std::string_view line) {
  if (!Trim(line).empty() && Trim(line).front() == '#') return {};
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

// Splits text at sep outside quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == sep && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Blank-separated words; a quoted word keeps its blanks and loses its quotes.
// False when a quote is left open.
bool SplitWords(std::string_view text, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || !std::isspace(static_cast<unsigned char>(text[i])))) {
      if (text[i] == '"') {
        quoted = !quoted;
      } else {
        word += text[i];
      }
      ++i;
    }
    if (quoted) return false;
    words->push_back(std::move(word));
  }
  return true;
}

// A whole number text (int or double) within [low, high].
template <typename T>
bool ParseNumber(std::string_view text, T low, T high, T* value) {
  T v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  *value = v;
  return true;
}

bool IsPattern(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '*' && c != '?') return false;
  }
  return true;
}

bool ParseModem(std::string word, ModemKind* modem) {
  std::string name;
  for (char c : Lower(word)) {
    if (c != '.') name += c;
  }
  if (name == "v17") *modem = ModemKind::kV17;
  else if (name == "v29") *modem = ModemKind::kV29;
  else if (name == "v27ter") *modem = ModemKind::kV27ter;
  else return false;
  return true;
}

bool ParseCompressions(const std::vector<std::string>& words, unsigned* compressions) {
  if (words.size() < 2) return false;
  unsigned set = kCompressT4OneD;
  for (size_t i = 1; i < words.size(); ++i) {
    std::string name = Lower(words[i]);
    if (name == "t4-1d") set |= kCompressT4OneD;
    else if (name == "t4-2d") set |= kCompressT4TwoD;
    else if (name == "t6") set |= kCompressT6;
    else return false;
  }
  *compressions = set;
  return true;
}

// The words of a clause joined by single blanks, in lower case, for matching
// the fixed phrases.
std::string Phrase(const std::vector<std::string>& words, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += Lower(words[i]);
  }
  return out;
}

// One clause of a remote's rule; false when it is not one.
bool ApplyClause(const std::vector<std::string>& w, RemoteMachine* remote) {
  const size_t n = w.size();
  const std::string first = n > 0 ? Lower(w[0]) : "";
  if (n == 1 && first == "answer") remote->answer = AnswerKind::kFax;
  else if (n == 1 && first == "busy") remote->answer = AnswerKind::kBusy;
  else if (n == 2 && first == "busy") return ParseNumber(w[1], 1, 1000000, &remote->busy_calls);
  else if (n == 2 && Phrase(w, 2) == "no answer") remote->answer = AnswerKind::kNoAnswer;
  else if (n == 3 && Phrase(w, 3) == "no dial tone") remote->answer = AnswerKind::kNoDialTone;
  else if (n == 1 && first == "voice") remote->answer = AnswerKind::kVoice;
  else if (n == 4 && Phrase(w, 3) == "hang up after") return ParseNumber(w[3], 1, 100000, &remote->hang_up_after);
  else if (n == 2 && first == "csid" && w[1].size() <= kMaxCsidLength) remote->csid = w[1];
  else if (n == 4 && Phrase(w, 3) == "seconds per page") return ParseNumber(w[3], 0, 3600, &remote->seconds_per_page);
  else if (n == 2 && first == "modem") return ParseModem(w[1], &remote->fastest_modem);
  else if (first == "compression") return ParseCompressions(w, &remote->compressions);
  else if (n == 2 && first == "ecm" && (Lower(w[1]) == "yes" || Lower(w[1]) == "no")) remote->ecm = Lower(w[1]) == "yes";
  else if (n == 2 && first == "noise") return ParseNumber(w[1], -100.0, 0.0, &remote->noise_dbm0);
  else if (n == 2 && first == "attenuation") return ParseNumber(w[1], 0.0, 60.0, &remote->attenuation_db);
  else return false;
  return true;
}

Result LineError(const std::string& file_name, int line_number, std::string_view what) {
  return Result::Error(-1, file_name + " line " + std::to_string(line_number) + ": " + std::string(what));
}

Result ParseRemote(std::string_view pattern, std::string_view value, const std::string& file_name,
                   int line_number, BoardSettings* settings) {
  RemoteMachine remote;
  remote.pattern = std::string(pattern);
  std::vector<std::string> words;
  for (std::string_view clause : SplitOutsideQuotes(value, ',')) {
    if (!SplitWords(clause, &words)) return LineError(file_name, line_number, "a quote is not closed");
    if (!ApplyClause(words, &remote)) {
      return LineError(file_name, line_number, "not a rule: \"" + std::string(Trim(clause)) + "\"");
    }
  }
  settings->remotes.push_back(std::move(remote));
  return Result::Ok();
}

// "modem <device>": the device keeps its case and may be quoted.
Result ParseModemLine(std::string_view value, const std::string& file_name, int line_number,
                      BoardSettings* settings) {
  std::vector<std::string> words;
  if (!SplitWords(value, &words)) return LineError(file_name, line_number, "a quote is not closed");
  if (words.size() != 2) return LineError(file_name, line_number, "the modem line needs its device, as in \"line = modem /dev/ttyS0\"");
  settings->line = LineKind::kModem;
  settings->modem_device = words[1];
  return Result::Ok();
}

Result ParseLineSetting(std::string_view key, std::string_view value, const std::string& file_name,
                        int line_number, BoardSettings* settings) {
  if (IsPattern(key)) return ParseRemote(key, value, file_name, line_number, settings);
  const bool line = Lower(key) == "line";
  const std::string kind = Lower(value.substr(0, value.find_first_of(" \t")));
  if (line && Lower(value) == "simulated") settings->line = LineKind::kSimulated;
  else if (line && Lower(value) == "rules") settings->line = LineKind::kRules;
  else if (line && kind == "modem") return ParseModemLine(value, file_name, line_number, settings);
  else return LineError(file_name, line_number, "not a [line] setting: \"" + std::string(key) + "\"");
  return Result::Ok();
}

Result ParsePrintSetting(std::string_view key, std::string_view value, const std::string& file_name,
                         int line_number, BoardSettings* settings) {
  if (Lower(key) != "command") {
    return LineError(file_name, line_number, "not a [print] setting: \"" + std::string(key) + "\"");
  }
  if (!SplitWords(value, &settings->print_command)) return LineError(file_name, line_number, "a quote is not closed");
  if (settings->print_command.empty()) return LineError(file_name, line_number, "the print command is empty");
  return Result::Ok();
}

}  // namespace

Result ParseBoardSettings(std::string_view text, const std::string& file_name, BoardSettings* settings) {
  *settings = BoardSettings();
  std::string section;
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    std::string_view line = Trim(StripComment(raw));
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      if (section != "line" && section != "print") return LineError(file_name, line_number, "unknown part " + std::string(line));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return LineError(file_name, line_number, "\"=\" missing");
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    Result r;
    if (section == "line") r = ParseLineSetting(key, value, file_name, line_number, settings);
    else if (section == "print") r = ParsePrintSetting(key, value, file_name, line_number, settings);
    else r = LineError(file_name, line_number, "a setting before the first part");
    if (!r.ok()) return r;
  }
  return Result::Ok();
}

Result ReadBoardSettings(const std::string& drive_root, BoardSettings* settings) {
  *settings = BoardSettings();
  std::string name;
  if (!dos::FindHostName(drive_root, kBoardSettingsName, &name)) return Result::Ok();
  std::string path = drive_root + "/" + name;
  std::string text;
  if (dos::ReadHostFile(path, kMaxSettingsBytes, &text) != 0) {
    int error = dos::LastError();
    return Result::Error(-1, path + ": " + dos::ErrorText(error), error);
  }
  return ParseBoardSettings(text, path, settings);
}

std::string DialDigits(std::string_view dial_string) {
  std::string digits;
  for (char c : dial_string) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  return digits;
}

// Iterative, going back only to the last "*": a long dial string against a
// pattern of many stars takes time in proportion to their sizes, not
// exponential time.
bool MatchDialPattern(std::string_view pattern, std::string_view digits) {
  size_t p = 0;
  size_t d = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (d < digits.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = d;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == digits[d])) {
      ++p;
      ++d;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      d = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

RemoteMachine RemoteFor(const BoardSettings& settings, std::string_view digits) {
  for (const RemoteMachine& remote : settings.remotes) {
    if (MatchDialPattern(remote.pattern, digits)) return remote;
  }
  return RemoteMachine();
}

}  // namespace faxgate::boards
