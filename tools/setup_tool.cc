/*
 * Runs the two commands of the setup program. The arguments are checked first and the platform is
 * started next, since both commands work on the gateway's files. The write command reads the whole
 * text, parses it and hands the result to WriteSetupFiles; the print command goes the other way,
 * from ReadSetupFiles through FormatSetupText to standard output. Problems and warnings go to
 * standard error, so the printed text can be fed straight back to write.
 */
#include "tools/setup_tool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/keyboard.h"
#include "dos/platform.h"
#include "dos/syserror.h"
#include "lib/front_door.h"
#include "tools/setup_files.h"
#include "tools/setup_text.h"

namespace faxgate::tools {

namespace {

constexpr const char kProgram[] = "faxgate-setup";

constexpr const char kUsage[] =
    "usage: faxgate-setup write [FILE|-]\n"
    "       faxgate-setup print\n"
    "\n"
    "Run in the gateway root. 'write' reads the text form from FILE (standard\n"
    "input when FILE is '-', or when FILE is not given and standard input is\n"
    "a pipe or a file) and writes SETUP\\ADM.WDP and SETUP\\SRV.WDP; nothing is\n"
    "changed when the text has an error or no section at all. 'print'\n"
    "prints both files in the same text form.\n"
    "\n"
    "Text form ('#' starts a comment line; blanks around keys and values are\n"
    "dropped; a value is at most 79 characters; a value in double quotes may\n"
    "use \\\" \\\\ \\n \\r \\t and \\xHH):\n"
    "  [admin]\n"
    "  administrator = NAME\n"
    "  incoming_fax_to = Administrator | Printer | Both\n"
    "  printer_driver = DRIVER\n"
    "  watchdog_minutes = MINUTES\n"
    "  [service]                  one section per service, in file order\n"
    "  name = NAME                at most 8 characters\n"
    "  type = EMS | FAX | TLX\n"
    "  class = 0 | 1 | 2          default from the type: EMS 0, TLX 1, FAX 2\n"
    "  fax_number = NUMBER\n"
    "  max_attempts = N\n"
    "  dial_prefix = DIGITS\n"
    "  voice_number = NUMBER\n"
    "  cover_top = FILE\n"
    "  cover_bottom = FILE\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 done; 1 failed (the message says why) or no drive set;\n"
    "2 bad usage.\n";

// Returns the exit status for bad usage, so that a caller can report and leave in one statement.
int Usage(const char* problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, problem, kUsage);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

// The whole of a host file or of standard input.
bool ReadInput(const char* name, std::string* text) {
  // A null name and "-" both mean standard input; Write tells them apart before it calls this.
  bool use_stdin = name == nullptr || std::strcmp(name, "-") == 0;
  std::FILE* in = use_stdin ? stdin : std::fopen(name, "rb");
  if (!in) return false;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text->append(buf, n);
  // fread returns 0 both at the end and on an error, and only ferror tells which. It has to be
  // asked before the stream is closed.
  bool ok = !std::ferror(in);
  if (!use_stdin) std::fclose(in);
  return ok;
}

// Whether the text has a section line: one without would write empty files.
bool HasSection(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    // Looks at the first character that is not blank, as the parser does, so a commented "#
    // [admin]" does not count as a section.
    size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && line[first] == '[') return true;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

int Write(const char* source) {
  // Without a FILE the text comes through a pipe or a file; a terminal
  // waiting for it would look like a hang.
  if (source == nullptr && dos::StandardInputIsTerminal()) {
    return Usage("write needs a FILE, '-' or the text on standard input (a pipe or a file)");
  }
  std::string text;
  if (!ReadInput(source, &text)) {
    return Fail(std::string("cannot read ") + (source ? source : "standard input") + ": " +
                dos::LastErrorText());
  }
  SetupConfig config;
  std::string error;
  const std::string name = source && std::strcmp(source, "-") != 0 ? source : "<stdin>";
  // Parsing comes before the section check: a key outside a section gets an error with its line
  // number, and HasSection is left to catch texts of only blank lines and comments.
  if (ParseSetupText(text, &config, &error) != 0) return Fail(name + ": " + error);
  // An empty text would wipe every setting of the site.
  if (!HasSection(text)) {
    return Fail(name + ": no [admin] or [service] section; the setup files are left as they were");
  }
  if (WriteSetupFiles(config, &error) != 0) return Fail(error);
  return 0;
}

int Print() {
  SetupConfig config;
  std::string error, warning;
  if (ReadSetupFiles(&config, &error, &warning) != 0) return Fail(error);
  // A warning does not stop the printing or change the exit status.
  if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
  std::string text = FormatSetupText(config);
  // fwrite may only have filled the buffer, so an error such as a full disk can first show in
  // fflush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return Fail(std::string("cannot write standard output: ") + dos::LastErrorText());
  }
  return 0;
}

}  // namespace

int RunSetupTool(int argc, char** argv) {
  // Comes before the argument checks, so asking for help is not answered with a usage error.
  if (ShowHelpIfAsked(argc, argv, kUsage)) return 0;
  if (argc < 2) return Usage("no command given");
  std::string_view command = argv[1];
  if (command == "write") {
    // argc counts the program name and the command, so 3 means that one FILE was given.
    if (argc > 3) return Usage("write takes at most one FILE");
  } else if (command == "print") {
    if (argc > 2) return Usage("print takes no arguments");
  } else {
    return Usage(("unknown command " + std::string(command)).c_str());
  }
  // Follows the argument checks, so a wrong command line gives status 2 even where the platform
  // cannot start.
  if (dos::InitPlatform(kProgram) != 0) return 1;
  // Null stands for "no FILE given", which Write treats differently from "-" when standard input
  // is a terminal.
  return command == "write" ? Write(argc == 3 ? argv[2] : nullptr) : Print();
}

}  // namespace faxgate::tools
