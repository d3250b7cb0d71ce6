// flipset <infile> <outfile>: DCX file to CFAX file set, or back.
#include <cstdio>
#include <cctype>
#include <string_view>

#include "dos/platform.h"
#include "flipset/converter.h"

namespace {

constexpr const char kUsage[] =
    "usage: flipset <infile> <outfile>\n"
    "\n"
    "FLIPSET turns a multi-page DCX file into a CFAX file set (<outfile>.001,\n"
    ".002, ...), or a CFAX file set back into one DCX file:\n"
    "  flipset FAX.DCX FAX      DCX to CFAX (the DCX name has its .dcx)\n"
    "  flipset FAX FAX.DCX      CFAX to DCX (the set's name has no extension)\n"
    "Names are DOS paths on the site's drives. The CFAX pass runs it as\n"
    "\\KVS\\FLIPSET.EXE; Esc stops a conversion.\n"
    "\n"
    "Exit status: 0 done; 1 no drive set (FAXGATE_DRIVE_C); 100 usage; 110 not\n"
    "enough memory; 120 a file cannot be opened; 130 read error; 140 write\n"
    "error; 150 wrong file name extensions; 200 an image line too big; 210\n"
    "conversion error; 220 interrupted by the user.\n"
    "  --help, -h, /?  this text\n";

// FLIPSET links the platform layer only, so it reads the help words itself
// (the gateway library's front door reads the same three).
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (SameIgnoringCase(arg, "--help") || SameIgnoringCase(arg, "-h") || arg == "/?") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (dos::InitPlatform("flipset") != 0) return 1;
  // Every run ends here, with the table's message and exit code for its
  // result.
  return flipset::errexit(flipset::RunFlipset(argc, argv));
}
