/*
 * Runs a script of keyword lines that builds fax jobs, and adds them to the Pending queue only if
 * the whole run succeeds. RunFile reads the lines and keeps track of IF blocks, Execute carries a
 * line out, Setting stores values and Dial copies them into a QueueRecord held in memory. An error
 * is remembered but the script goes on, so one run can report several. Run looks at the outcome
 * after the last line and calls Commit only when there was no error and no non-zero EXIT.
 */
#include "boards/gammalink/gcl.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "boards/gammalink/board_codes.h"
#include "boards/gammalink/job_pages.h"
#include "boards/gammalink/queue_store.h"
#include "dos/clock.h"
#include "dos/fileops.h"
#include "dos/stream.h"
#include "gammalink/toolset.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

// The main script is depth 0, so files can nest eight deep; this also stops a script that runs
// itself.
constexpr int kMaxRunDepth = 8;
constexpr int kExitOnError = 255;
constexpr int kMaxRetry = 50;
// The USERID message spells this limit out as 33, and the one for XLIST and SEND gives kMaxJobFile
// as 65: change them together.
constexpr size_t kMaxUser = gammalink::queue::kUserWidth - 1;
constexpr size_t kMaxJobFile = gammalink::queue::kJobFileWidth - 1;

// Values stay until a later line replaces them, across DIAL and RUN alike, so several DIAL lines
// can share one set.
struct Settings {
  int priority = 0;
  std::time_t start = 0;
  std::string csid;
  int header_number = 0;
  std::string header;
  std::string pages;
  int pages_kind = 0;
  std::string user;
  int notify = 0;
  int retry = 0;
};

// A line cut into its keyword (upper case) and the rest.
struct Line {
  std::string keyword;
  std::string rest;
};

// "  send \FAX\A.TIF " gives the keyword SEND and the rest \FAX\A.TIF; a blank line gives an empty
// keyword. The rest keeps its case and inner blanks.
Line SplitLine(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = text.size();
  while (end > start && (IsBlank(text[end - 1]) || text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  std::string body = text.substr(start, end - start);
  size_t cut = 0;
  while (cut < body.size() && !IsBlank(body[cut])) ++cut;
  Line line{ToUpperAscii(body.substr(0, cut)), ""};
  while (cut < body.size() && IsBlank(body[cut])) ++cut;
  line.rest = body.substr(cut);
  return line;
}

// Takes the first word off text; text keeps what follows its blanks.
std::string TakeWord(std::string* text) {
  // "2  Head office" returns "2" and leaves "Head office"; text with no word returns an empty
  // string.
  size_t at = 0;
  while (at < text->size() && IsBlank((*text)[at])) ++at;
  size_t end = at;
  while (end < text->size() && !IsBlank((*text)[end])) ++end;
  std::string word = text->substr(at, end - at);
  while (end < text->size() && IsBlank((*text)[end])) ++end;
  *text = text->substr(end);
  return word;
}

// The whole text must be the number: "+5", "5x" and "" are refused, and out is left alone on
// failure.
bool ParseNumber(std::string_view text, long low, long high, int* out) {
  // Nine characters at most keep the value within a 32-bit long, so strtol cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  long v = std::strtol(std::string(text).c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// "h:mm:ss m/d/yy" as a local time.
bool ParseStartTime(const std::string& text, std::time_t* out) {
  int h, mi, s, mo, d, y;
  char tail;
  // The trailing %c catches leftovers: "9:30:00 3/5/26" fills six values, while "9:30:00 3/5/26x"
  // fills seven and is refused.
  if (std::sscanf(text.c_str(), "%d:%d:%d %d/%d/%d%c", &h, &mi, &s, &mo, &d, &y, &tail) != 6) return false;
  if (y >= 0 && y < 80) y += 2000;
  else if (y >= 80 && y < 100) y += 1900;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || mo < 1 || mo > 12 || d < 1 || d > 31 ||
      y < 1980 || y > 2099) {
    return false;
  }
  dos::LocalTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  *out = dos::FromLocalTime(t);
  return true;
}

bool GoodDialString(const std::string& dial) {
  if (dial.empty() || dial.size() >= board_field::kDialWidth) return false;
  bool digit = false;
  for (char c : dial) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (std::string_view(",*#+-()WwPpTt!@").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digit;
}

// Expects upper case, as SplitLine gives it. A new keyword needs an entry here and a branch in
// Execute, Setting or RunFile; Setting passes over a word it has no branch for without a message.
bool IsKnownKeyword(const std::string& k) {
  static const char* const kKeywords[] = {"PRIORITY", "STARTTIME", "CSID", "HEADER", "XLIST", "SEND",
                                          "USERID",   "NOTIFY",    "RETRY", "DOS",   "LOG",   "IF",
                                          "ELSE",     "ENDIF",     "INQERROR", "EXIT", "RUN", "DIAL"};
  for (const char* w : kKeywords) {
    if (k == w) return true;
  }
  return false;
}

class Interpreter {
 public:
  GclOutcome Run(const std::string& script);

 private:
  // One open IF. parent_active and condition are fixed when the IF is read, so an error inside the
  // block does not switch branches; with parent_active false neither the IF nor the ELSE part
  // runs.
  struct Frame {
    bool parent_active;
    bool condition;
    bool in_else;
    bool active() const { return parent_active && (in_else ? !condition : condition); }
  };
  // What a file's run ended with.
  enum class End { kEndOfFile, kExit };

  End RunFile(const std::string& path, int depth);
  // kExit comes back only for EXIT; kEndOfFile here means go on with the next line.
  End Execute(const Line& line, int depth);
  void Fail(int code, const std::string& text);
  void Say(const std::string& text);
  void Setting(const Line& line);
  void Dial(const std::string& number);
  void DosCommand(const std::string& rest);
  void OpenLog(const std::string& rest);
  bool Commit();

  Settings settings_;
  std::vector<QueueRecord> jobs_;
  // The first error's code, which can also come from a non-zero EXIT in an inner file; not cleared
  // once set.
  int error_ = 0;
  int exit_value_ = 0;
  dos::StreamPtr log_;
  std::string where_;  // "line n of FILE", for messages
};

void Interpreter::Say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  if (log_) log_->Printf("%s\n", text.c_str());
}

// Keeps the first code only and does not stop the script. It returns nothing, so void methods can
// leave with "return Fail(...)".
void Interpreter::Fail(int code, const std::string& text) {
  if (error_ == 0) error_ = code;
  Say(FormatText("Error %d: %s (%s)", code, text.c_str(), where_.c_str()));
}

// A refused line leaves the earlier value in force, since each branch checks before it stores.
void Interpreter::Setting(const Line& line) {
  const std::string& k = line.keyword;
  std::string rest = line.rest;
  int n = 0;
  if (k == "PRIORITY") {
    if (!ParseNumber(rest, 0, 32767, &n)) return Fail(kGclBadValue, "PRIORITY needs a number 0 to 32767");
    settings_.priority = n;
  } else if (k == "STARTTIME") {
    if (!ParseStartTime(rest, &settings_.start)) return Fail(kGclBadValue, "STARTTIME needs h:mm:ss m/d/yy");
  } else if (k == "CSID") {
    if (rest.size() >= board_field::kLocalCsidWidth) return Fail(kGclBadValue, "CSID longer than 31 characters");
    settings_.csid = rest;
  } else if (k == "HEADER") {
    std::string number = TakeWord(&rest);
    if (!ParseNumber(number, 0, 99, &n)) return Fail(kGclBadValue, "HEADER needs a number 0 to 99 first");
    if (rest.size() >= board_field::kHeaderWidth) return Fail(kGclBadValue, "HEADER text longer than 63 characters");
    settings_.header_number = n;
    settings_.header = rest;
  } else if (k == "XLIST" || k == "SEND") {
    // For XLIST this also takes the "1" off rest, leaving the path; for SEND the test ends before
    // TakeWord, and rest is the path as it stands.
    if (k == "XLIST" && TakeWord(&rest) != "1") return Fail(kGclBadValue, "XLIST knows list format 1 only");
    if (rest.empty() || rest.size() > kMaxJobFile) {
      return Fail(kGclBadValue, k + " needs a path of at most 65 characters");
    }
    if (!FileExists(rest)) return Fail(kGclFileNotFound, rest + " is missing");
    settings_.pages = rest;
    settings_.pages_kind = k == "XLIST" ? kPagesFromList : kPagesFromFile;
  } else if (k == "USERID") {
    if (rest.empty() || rest.size() > kMaxUser || rest.find(' ') != std::string::npos) {
      return Fail(kGclBadValue, "USERID needs one word of at most 33 characters");
    }
    settings_.user = rest;
  } else if (k == "NOTIFY") {
    if (!ParseNumber(rest, -32768, 32767, &n)) return Fail(kGclBadValue, "NOTIFY needs a number");
    settings_.notify = n;
  } else if (k == "RETRY") {
    if (!ParseNumber(rest, 0, kMaxRetry, &n)) return Fail(kGclBadValue, "RETRY needs a number 0 to 50");
    settings_.retry = n;
  }
}

void Interpreter::Dial(const std::string& number) {
  if (!GoodDialString(number)) return Fail(kGclBadDialString, "DIAL needs a number of digits and dial characters");
  if (settings_.pages.empty()) return Fail(kGclNoPages, "DIAL without XLIST or SEND");
  std::vector<FaxPage> pages;
  // The pages are read to prove that they can be and to count them; the job record keeps only
  // their path and kind.
  Result read = ReadJobPages(settings_.pages, settings_.pages_kind == kPagesFromList, &pages);
  if (!read) return Fail(read.code(), read.what());
  QueueRecord r;
  r.set_queue_number(gammalink::kQueuePending);
  r.set_user(settings_.user);
  SetStartTime(&r, settings_.start);
  SetPriority(&r, settings_.priority);
  r.set_notify_number(static_cast<int16_t>(settings_.notify));
  r.set_retry_count(static_cast<uint16_t>(settings_.retry));
  r.set_job_file(settings_.pages);
  SetPagesKind(&r, settings_.pages_kind);
  SetDialString(&r, number);
  SetLocalCsid(&r, settings_.csid);
  SetHeaderText(&r, settings_.header);
  SetHeaderNumber(&r, settings_.header_number);
  SetNextAttempt(&r, settings_.start);
  SetQueuedTime(&r, dos::Now());
  jobs_.push_back(r);
  Say(FormatText("Job to %s checked: %d pages from %s, user %s, notify %d", number.c_str(),
                 static_cast<int>(pages.size()), settings_.pages.c_str(), settings_.user.c_str(), settings_.notify));
}

void Interpreter::DosCommand(const std::string& rest) {
  std::string args = rest;
  std::string command = ToUpperAscii(TakeWord(&args));
  if (command != "DEL" && command != "ERASE") return Fail(kGclUnknownCommand, "DOS knows DEL only");
  if (args.empty() || args.find(' ') != std::string::npos) return Fail(kGclBadValue, "DOS DEL needs one file name");
  // A file already gone counts as deleted. Deletion happens at once, whatever becomes of the jobs.
  if (!FileExists(args)) return;
  if (dos::IsDirectory(args) || dos::DeleteFile(args) != 0) Fail(kGclBadValue, "cannot delete " + args);
}

void Interpreter::OpenLog(const std::string& rest) {
  std::string path = rest;
  int level = 0;
  // TakeWord must run before path.empty(): it cuts the level off and leaves the file name.
  if (!ParseNumber(TakeWord(&path), 0, 9, &level) || path.empty()) {
    return Fail(kGclBadValue, "LOG needs a level 0 to 9 and a file name");
  }
  log_ = dos::Stream::Open(path, "wt");
  if (!log_) return Fail(kGclLogFailed, "cannot write the log " + path);
}

Interpreter::End Interpreter::Execute(const Line& line, int depth) {
  const std::string& k = line.keyword;
  if (k == "DIAL") {
    Dial(line.rest);
  } else if (k == "DOS") {
    DosCommand(line.rest);
  } else if (k == "LOG") {
    OpenLog(line.rest);
  } else if (k == "INQERROR") {
    if (!line.rest.empty()) Fail(kGclBadValue, "INQERROR takes no value");
    Say(FormatText("Status: %d", error_));
  } else if (k == "RUN") {
    if (line.rest.empty()) {
      Fail(kGclBadValue, "RUN needs a file name");
    } else if (!FileExists(line.rest)) {
      Fail(kGclFileNotFound, line.rest + " is missing");
    } else if (depth + 1 >= kMaxRunDepth) {
      Fail(kGclBadNesting, "RUN nested too deep");
    } else {
      // The inner file overwrites where_, and the checks at the end of the calling file still
      // report with it.
      const std::string here = where_;
      // The result is dropped: an EXIT in the inner file ends that file only.
      RunFile(line.rest, depth + 1);
      where_ = here;
    }
  } else if (k == "EXIT") {
    int value = 0;
    if (!line.rest.empty() && !ParseNumber(line.rest, 0, 255, &value)) {
      Fail(kGclBadValue, "EXIT needs a number 0 to 255");
      value = kExitOnError;
    }
    // Only the main script sets the exit status. A non-zero EXIT further down becomes an error,
    // which the calling file can test with IF INQERROR: EXIT 3 there makes error_ 3, unless an
    // earlier error holds it.
    if (depth == 0) {
      exit_value_ = value;
    } else if (value != 0 && error_ == 0) {
      error_ = value;
    }
    return End::kExit;
  } else {
    Setting(line);
  }
  return End::kEndOfFile;
}

Interpreter::End Interpreter::RunFile(const std::string& path, int depth) {
  dos::StreamPtr in = dos::Stream::Open(path, "rt");
  if (!in) {
    Fail(kGclFileNotFound, "cannot open " + path);
    return End::kEndOfFile;
  }
  std::vector<Frame> frames;
  auto active = [&] { return frames.empty() || frames.back().active(); };
  int number = 0;
  std::string text;
  char buf[512];
  while (in->GetLine(buf, sizeof buf)) {
    if (buf[0] == '\0') {
      // The line's text stops at a NUL byte where its reading did not: it
      // cannot be read as it stands.
      text.clear();
      where_ = FormatText("line %d of %s", ++number, path.c_str());
      Fail(kGclUnknownCommand, "a line holding a NUL byte");
      continue;
    }
    text += buf;
    // A line longer than buf arrives in pieces, joined in text until the newline or the end of the
    // file.
    if (text.back() != '\n' && !in->eof()) continue;
    ++number;
    where_ = FormatText("line %d of %s", number, path.c_str());
    Line line = SplitLine(text);
    text.clear();
    if (line.keyword.empty() || line.keyword[0] == ';') continue;
    // Tested before active(), so a misspelt keyword is an error in a skipped branch too.
    if (!IsKnownKeyword(line.keyword)) {
      Fail(kGclUnknownCommand, "unknown command " + line.keyword);
      continue;
    }
    if (line.keyword == "IF") {
      if (ToUpperAscii(line.rest) != "INQERROR") Fail(kGclBadValue, "IF knows INQERROR only");
      frames.push_back({active(), error_ != 0, false});
    } else if (line.keyword == "ELSE" || line.keyword == "ENDIF") {
      if (frames.empty() || (line.keyword == "ELSE" && frames.back().in_else)) {
        Fail(kGclBadNesting, line.keyword + " without IF");
      } else if (line.keyword == "ELSE") {
        frames.back().in_else = true;
      } else {
        frames.pop_back();
      }
    } else if (active() && Execute(line, depth) == End::kExit) {
      // Leaving here skips the ENDIF check below: EXIT may stand inside an open IF.
      return End::kExit;
    }
  }
  if (in->error()) Fail(kGclFileUnreadable, "cannot read " + path);
  if (!frames.empty()) Fail(kGclBadNesting, "IF without ENDIF in " + path);
  return End::kEndOfFile;
}

bool Interpreter::Commit() {
  // The lock is taken before loading and lives until the method returns, so loading, adding and
  // saving form one step under it.
  StoreLock lock;
  QueueStore store;
  Result r = lock.Take();
  if (r) r = LoadStore(&store);
  if (r) {
    for (const QueueRecord& job : jobs_) store.Add(job);
    r = SaveStore(store);
  }
  if (!r) {
    Fail(kGclStoreFailed, r.what());
    return false;
  }
  for (size_t i = 0; i < jobs_.size(); ++i) {
    // Reads the stored copies, as the messages need their record numbers. With 12 records after 2
    // jobs were added they are at 10 and 11, which relies on Add appending.
    const QueueRecord& added = store.records[store.records.size() - jobs_.size() + i];
    Say(FormatText("Job %u queued in Pending: dial %s, user %s, notify %d", RecordId(added),
                   DialString(added).c_str(), added.user().c_str(), added.notify_number()));
  }
  return true;
}

GclOutcome Interpreter::Run(const std::string& script) {
  where_ = script;
  RunFile(script, 0);
  GclOutcome out;
  out.exit_status = exit_value_;
  // The script's own non-zero EXIT wins over kExitOnError.
  if (error_ != 0 && out.exit_status == 0) out.exit_status = kExitOnError;
  // Zero here also means error_ is 0, so this is the one way to the queue.
  if (out.exit_status == 0 && !jobs_.empty()) {
    where_ = "end of " + script;
    if (Commit()) {
      out.jobs_queued = static_cast<int>(jobs_.size());
    } else {
      out.exit_status = kExitOnError;
    }
  }
  out.board_status = error_ != 0 ? error_ : out.exit_status;
  if (out.exit_status != 0) std::printf("Nothing queued.\n");
  // Closed last, so the log holds the final status; a failed close changes no result, which is
  // settled by then.
  if (log_) {
    log_->Printf("Current status: %d\n", out.board_status);
    if (log_->Close() != 0) std::printf("The log could not be written whole.\n");
  }
  return out;
}

}  // namespace

GclOutcome RunGclScript(const std::string& script) {
  Interpreter interpreter;
  return interpreter.Run(script);
}

int GclMain(std::span<char* const> args) {
  // A caller that keeps our output on its console passes its redirection
  // words on as they are: the output stays on the console.
  if (args.size() == 3 && (std::string_view(args[1]) == ">" || std::string_view(args[1]) == ">>")) {
    args = args.first(1);
  }
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: GCL script\n");
    return kExitOnError;
  }
  GclOutcome out = RunGclScript(args[0]);
  std::fflush(stdout);
  return out.exit_status;
}

}  // namespace faxgate::boards::gamma
