// A CFAX gateway site for the tests: setup files, scripted stand-ins for the
// board's programs in \CFAX\, page files, list items and receive records,
// and whole runs of the real programs.
//
// The stand-ins record every start in \CFAX\<PROGRAM>.LOG ("cwd|arg|arg..."),
// take the exit status of their k-th start from line k of \CFAX\<PROGRAM>.RC
// (the last line for later starts, 0 without the file; "INT" stops the
// program with the break key), and:
//   CONVERT   copies \CFAX\PAGES\<type letter>.001 ... to \CFAX\TMP~FILE.001 ...
//             when it ends with 0 (and fails with 99 when the document is not
//             at \CFAX\TMP~FILE.$$$, where the pass has to put it);
//   CFAXSEND  copies the job's pages it is given into \CFAX\SENT<k>\;
//   SHEETOUT  copies the pages its wildcard names into \CFAX\PRINTED<k>\;
//   FLIPSET   (when the test installs the stand-in) copies \CFAX\PAGES\dcx.001
//             ... to the set it is asked for, or writes a DCX file of the
//             set's page count, keeping copies of the pages in
//             \CFAX\FLIPPED<k>\.
#ifndef FAXGATE_TESTS_CFAX_CFAX_SITE_H_
#define FAXGATE_TESTS_CFAX_CFAX_SITE_H_

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/endian.h"
#include "flipset/cfax_file.h"
#include "lib/list_format.h"
#include "tests/support/pass_site.h"
#include "tools/setup_files.h"

namespace faxgate::testing {

// A page file of the given lines: 'b' an all-black coded line, 'w' an
// all-white coded line, 'W' a white-line byte; closed by the end mark.
inline std::string PageBytes(std::string_view lines, unsigned char resolution = 0) {
  std::string page(100, '\0');
  page[0] = '\x80';
  page[1] = '\x01';
  page[2] = '\x40';
  page[3] = '\x02';
  page[78] = static_cast<char>(resolution);
  page += '\x69';
  for (char c : lines) {
    if (c == 'b') page += std::string("\x01\x5B\x01\x69", 4);
    if (c == 'w') page += std::string("\x5B\x01\x69", 3);
    if (c == 'W') page += '\x7F';
  }
  // After white-line bytes the end mark is six markers; after a coded line
  // its closing marker is the end mark's first byte.
  size_t marks = (!page.empty() && page.back() == '\x69' && !lines.empty()) ? 5 : 6;
  page += std::string(marks, '\x69');
  return page;
}

// n lines of the kind given.
inline std::string Lines(size_t n, char kind) { return std::string(n, kind); }

struct PageRead {
  bool opened = false;
  int lines = 0;
  int black = 0;  // lines with a black pixel
  unsigned char resolution = 0;
};

// Reads a page file back with the converter's reader; the path is relative
// to the drive root ("KVS/OUTGOING/42.001").
inline PageRead ReadPage(const std::string& relative) {
  std::string dos_path = "\\" + relative;
  for (char& c : dos_path)
    if (c == '/') c = '\\';
  PageRead r;
  std::vector<unsigned char> buffer(2048);
  flipset::cfxfile f;
  f.wbuffer = buffer.data();
  f.wbufsize = static_cast<int>(buffer.size());
  if (!flipset::OpenCFXFile(&f, dos_path, flipset::kCfxRead)) return r;
  r.opened = true;
  r.resolution = f.header.resolution;
  std::vector<unsigned char> row(flipset::kFaxLineBytes);
  flipset::pixmap pm;
  pm.width = flipset::kFaxLinePixels;
  pm.height = 1;
  pm.widthbytes = flipset::kFaxLineBytes;
  pm.bitsperpixel = 1;
  pm.planes = 1;
  pm.bitmap = row;
  while (flipset::ReadCFXLines(&f, pm) == 1) {
    ++r.lines;
    for (unsigned char b : row) {
      if (b != 0) {
        ++r.black;
        break;
      }
    }
  }
  (void)flipset::CloseCFXFile(&f);
  return r;
}

// An outbound item as the mail side writes it.
struct OutItem {
  int16_t number = 1;
  std::string service = "FAX";
  std::string files;
  std::string sender = "(Anna Berg) ANNA@HQ";
  std::string recipient = "Hans Muster";
  std::string fax_number = "01 234 56 78";
  std::string options = "P0";
  int16_t attempts = 3;
  int16_t status = kStatusPending;
  int32_t due = 0;
};

inline ListItem MakeItem(const OutItem& o) {
  ListItem item;
  item.set_item_number(o.number);
  item.set_attempts_left(o.attempts);
  item.set_text(kServiceField, o.service);
  item.set_text(kFileListField, o.files);
  item.set_text(kSenderField, o.sender);
  item.set_text(kRecipientField, o.recipient);
  item.set_text(kFaxNumberField, o.fax_number);
  item.set_text(kFaxOptionsField, o.options);
  item.set_status(o.status);
  item.set_created_time(1000);
  item.set_due_time(o.due);
  return item;
}

// A 53-byte receive record; the CSID is stored as the board stores it:
// reversed, every character bit-reversed.
inline unsigned char ReverseBits(unsigned char c) {
  unsigned char r = 0;
  for (int i = 0; i < 8; ++i)
    if (c & (1 << i)) r |= static_cast<unsigned char>(0x80 >> i);
  return r;
}

inline std::string StoredCsid(std::string_view readable) {
  std::string stored;
  for (auto it = readable.rbegin(); it != readable.rend(); ++it) {
    stored += static_cast<char>(ReverseBits(static_cast<unsigned char>(*it)));
  }
  return stored;
}

inline std::string ReceiveRecord(std::string_view stored_csid, std::string_view base,
                                 uint16_t pages, int16_t status = 0) {
  unsigned char r[53] = {};
  dos::EncodeU16(r + 0, 14);
  dos::EncodeU16(r + 6, 3);
  dos::EncodeU16(r + 12, 1996);
  std::string csid(stored_csid.substr(0, 20));
  std::copy(csid.begin(), csid.end(), r + 14);
  std::string name(base.substr(0, 9));
  std::copy(name.begin(), name.end(), r + 35);
  dos::EncodeU16(r + 45, pages);
  dos::EncodeU32(r + 47, 12345);
  dos::EncodeI16(r + 51, status);
  return std::string(reinterpret_cast<char*>(r), sizeof r);
}

class CfaxSite : public PassSite {
 public:
  CfaxSite() {
    // The break-key cases need the default action in the programs.
    signal(SIGINT, SIG_DFL);
    tools::SetupConfig config;
    config.admin.administrator = "GATEADMIN";
    config.admin.incoming_fax_to = "Administrator";
    config.admin.watchdog_minutes = "40";
    tools::ServiceSettings fax;
    fax.name = "FAX";
    fax.type = "FAX";
    fax.service_class = 2;
    fax.fax_number = "+41 1 111 11 11";
    fax.voice_number = "+41 1 111 11 00";
    fax.dial_prefix = "9,";
    fax.max_attempts = "3";
    config_ = config;
    config_.services.push_back(fax);
    WriteSetup();
    site_.MakeDir("CFAX/PAGES");
    InstallBoard();
  }

  tools::SetupConfig& config() { return config_; }
  void WriteSetup() {
    std::string error;
    if (tools::WriteSetupFiles(config_, &error) != 0) ADD_FAILURE() << error;
  }

  // A "#!/bin/sh" program at a path relative to the drive root.
  void Script(const std::string& relative, const std::string& body) {
    InstallProgram(relative, "#!/bin/sh\nB='" + site_.Host("CFAX") + "'\nR='" + site_.root() + "'\n" + body);
  }

  // A stand-in whose status is KILL stops the pass that started it, as a
  // crash or a power cut would, when its own work is done.
  static constexpr const char kKillPass[] = "[ \"$rc\" = KILL ] && { kill -9 $PPID; sleep 1; exit 0; }\n";

  // The opening every stand-in shares: counts its start in $B/$P.N, logs
  // "cwd|arg|..." to $B/$P.LOG, takes its status from line n of $B/$P.RC
  // (else the last line, else 0), and defines host() for DOS paths.
  static std::string StandInPrologue() {
    return "n=$(( $(cat \"$B/$P.N\" 2>/dev/null || echo 0) + 1 ))\n"
           "echo $n > \"$B/$P.N\"\n"
           "line=\"$PWD\"; for a in \"$@\"; do line=\"$line|$a\"; done\n"
           "printf '%s\\n' \"$line\" >> \"$B/$P.LOG\"\n"
           "rc=$(sed -n \"${n}p\" \"$B/$P.RC\" 2>/dev/null)\n"
           "[ -n \"$rc\" ] || rc=$(tail -n 1 \"$B/$P.RC\" 2>/dev/null)\n"
           "[ -n \"$rc\" ] || rc=0\n"
           // DOS path to host path: drive letter off, backslashes to slashes,
           // a relative path under the working directory.
           "host() { p=$(printf '%s' \"$1\" | sed -e 's/^[A-Za-z]://' -e 's/\\\\/\\//g');"
           " case \"$p\" in /*) printf '%s' \"$R$p\";; *) printf '%s' \"$PWD/$p\";; esac; }\n";
  }

  void InstallBoard() {
    const std::string common = StandInPrologue();
    const std::string finish = std::string(kKillPass) + "[ \"$rc\" = INT ] && kill -INT $$\nexit $rc\n";
    Script("CFAX/CONVERT.EXE",
           "P=CONVERT\n" + common +
               "[ -f \"$B/TMP~FILE.\\$\\$\\$\" ] || rc=99\n"
               "if [ \"$rc\" = 0 ]; then k=1; for f in \"$B/PAGES/${2#/}\".*; do\n"
               "  [ -f \"$f\" ] || break; cp \"$f\" \"$B/TMP~FILE.$(printf %03d $k)\"; k=$((k+1))\n"
               "done; fi\n" +
               finish);
    Script("CFAX/CFAXSEND.EXE",
           "P=CFAXSEND\n" + common +
               "mkdir -p \"$B/SENT$n\"; j=$(host \"$1\")\n"
               "for f in \"$j\".*; do [ -f \"$f\" ] && cp \"$f\" \"$B/SENT$n/\"; done\n"
               "[ -e \"$B/OUTLOG.CFX\" ] && echo 'OUTLOG left' >> \"$B/$P.LOG\"\n"
               "echo sent > \"$B/OUTLOG.CFX\"\n" +
               finish);
    Script("CFAX/SHEETOUT.EXE",
           "P=SHEETOUT\n" + common +
               "mkdir -p \"$B/PRINTED$n\"; w=$(host \"$1\"); d=$(dirname \"$w\");"
               " m=$(basename \"$w\" | sed 's/?/[0-9]/g')\n"
               "for f in \"$d\"/$m; do [ -f \"$f\" ] && cp \"$f\" \"$B/PRINTED$n/\"; done\n" +
               finish);
    site_.WriteFile("CFAX/CFAXVIEW.EXE", "");
  }

  // The FLIPSET stand-in.
  void InstallFlipsetStandIn() {
    Script("KVS/FLIPSET.EXE",
           std::string("P=FLIPSET\n") + StandInPrologue() +
               "i=$(host \"$1\"); o=$(host \"$2\")\n"
               "case \"$2\" in\n"
               // A DCX of one byte per page, as many pages as the set has
               // (at most \\CFAX\\FLIPSET.LIMIT); the pages are kept in FLIPPED<k>.
               "  *.dcx|*.DCX) mkdir -p \"$B/FLIPPED$n\"; k=0\n"
               "    o=\"$(dirname \"$o\")/$(basename \"$o\" | tr a-z A-Z)\"\n"
               "    while [ -f \"$i.$(printf %03d $((k+1)))\" ]; do\n"
               "      cp \"$i.$(printf %03d $((k+1)))\" \"$B/FLIPPED$n/\"; k=$((k+1)); done\n"
               "    lim=$(cat \"$B/FLIPSET.LIMIT\" 2>/dev/null)\n"
               "    [ -n \"$lim\" ] && [ $k -gt $lim ] && k=$lim\n"
               "    { printf '\\261\\150\\336\\072'; j=1; while [ $j -le $k ]; do\n"
               "        printf \"\\\\$(printf %03o $((3+j)))\\\\020\\\\000\\\\000\"; j=$((j+1)); "
               "done\n"
               "      head -c $((4096 - 4*k)) /dev/zero; head -c $k /dev/zero | tr '\\0' P; } > "
               "\"$o\";;\n"
               "  *) k=1; for f in \"$B/PAGES/dcx\".*; do [ -f \"$f\" ] || break;\n"
               "      cp \"$f\" \"$o.$(printf %03d $k)\"; k=$((k+1)); done;;\n"
               "esac\n" +
               std::string(kKillPass) + "exit $rc\n");
  }

  // The converter's pages for a type letter ("t", "p", "g", "dcx").
  void ConverterPages(const std::string& type, const std::vector<std::string>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) {
      char ext[24];
      std::snprintf(ext, sizeof ext, ".%03zu", i + 1);
      site_.WriteFile("CFAX/PAGES/" + type + ext, pages[i]);
    }
  }

  void SetStatuses(const std::string& program, const std::string& lines) {
    site_.WriteFile("CFAX/" + program + ".RC", lines);
  }

  // The starts of a stand-in, one "cwd|arg|..." text each.
  std::vector<std::string> Starts(const std::string& program) const {
    std::vector<std::string> starts;
    std::string log = site_.ReadFile("CFAX/" + program + ".LOG");
    size_t at = 0;
    while (at < log.size()) {
      size_t nl = log.find('\n', at);
      if (nl == std::string::npos) nl = log.size();
      std::string line = log.substr(at, nl - at);
      // The working directory is given relative to the drive root.
      if (line.rfind(site_.root(), 0) == 0) line = line.substr(site_.root().size());
      starts.push_back(line);
      at = nl + 1;
    }
    return starts;
  }

  // Host files of a directory relative to the drive root, sorted by name.
  std::vector<std::string> Files(const std::string& relative) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(site_.Host(relative), ec)) {
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Later runs may write files of at most this many bytes (a full disk);
  // a write beyond fails instead of ending the program.
  void LimitFileSize(int kilobytes) {
    // 512-byte blocks in some shells, 1024-byte in others: the test picks
    // a limit that holds either way.
    run_prefix_ = "trap '' XFSZ; ulimit -f " + std::to_string(kilobytes) + "; ";
  }
  // The disk has room again.
  void Unlimit() { run_prefix_.clear(); }

  // Runs a program of the build in the gateway root.
  RunResult Run(const std::string& program, const std::vector<std::string>& args) {
    return RunIn(program, args, run_prefix_);
  }

 private:
  tools::SetupConfig config_;
  std::string run_prefix_;
};

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_CFAX_CFAX_SITE_H_
