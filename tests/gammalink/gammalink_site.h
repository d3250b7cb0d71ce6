// A gateway site for the GammaLink pass: setup files, transit lists and
// scripted stand-ins for the board's programs in \GAMMA\, which record their
// command lines in CALLS.LOG at the drive root and do what the control files
// in BOARD\ tell them. Also runs the real binaries in the site.
#ifndef FAXGATE_TESTS_GAMMALINK_GAMMALINK_SITE_H_
#define FAXGATE_TESTS_GAMMALINK_GAMMALINK_SITE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/list_format.h"
#include "tests/support/pass_site.h"
#include "tools/list_tool.h"
#include "tools/setup_files.h"
#include "tools/setup_text.h"

namespace faxgate::testing {

// Every stand-in starts by recording its command line, one line per run:
// the program's name, then each argument after a tab.
inline constexpr const char kStandInHead[] = R"SH(#!/bin/sh
{ printf '%s' "$(basename "$0")"; for a in "$@"; do printf '\t%s' "$a"; done; printf '\n'; } >> "$FAXGATE_DRIVE_C/CALLS.LOG"
B="$FAXGATE_DRIVE_C/BOARD"
# The host file of a DOS path; the site's names are upper case.
host() {
  p=$(printf '%s' "$1" | tr 'a-z\\' 'A-Z/')
  case "$p" in C:*) p=${p#C:};; esac
  case "$p" in /*) p="$FAXGATE_DRIVE_C$p";; esac
  printf '%s' "$p"
}
)SH";

// A converter: switches, input, output. Writes BOARD\<INPUT>.PAGES pages
// (default 1), page n named as the output with n in place of 001, each
// holding "page n of <INPUT>"; ends with BOARD\<INPUT>.RC (default 0).
inline constexpr const char kConverterBody[] = R"SH(eval out=\${$#}
n=$(($# - 1)); eval in=\${$n}
base=$(basename "$(host "$in")")
pages=1; [ -f "$B/$base.PAGES" ] && pages=$(cat "$B/$base.PAGES")
rc=0; [ -f "$B/$base.RC" ] && rc=$(cat "$B/$base.RC")
o=$(host "$out")
i=1
while [ "$i" -le "$pages" ]; do
  f=$(printf '%s' "$o" | sed "s/P001\(\.[^./]*\)\$/P$(printf '%03d' $i)\1/")
  printf 'page %d of %s\n' "$i" "$base" > "$f"
  i=$((i + 1))
done
exit $rc
)SH";

// The queue copier: [-p1] [-u"USER"] queue output. Copies BOARD\Q<queue>.GFQ
// to the output (an empty file when there is none; none at all with
// BOARD\Q<queue>.NOFILE), removes the source when purging, and ends with
// BOARD\Q<queue>.RC (default 0).
inline constexpr const char kGfqflushBody[] = R"SH(eval out=\${$#}
n=$(($# - 1)); eval q=\${$n}
rc=0; [ -f "$B/Q$q.RC" ] && rc=$(cat "$B/Q$q.RC")
[ -f "$B/Q$q.NOFILE" ] && exit $rc
o=$(host "$out")
if [ -f "$B/Q$q.GFQ" ]; then
  cp "$B/Q$q.GFQ" "$o"
  [ "$1" = "-p1" ] && rm -f "$B/Q$q.GFQ"
else
  : > "$o"
fi
exit $rc
)SH";

// The interpreter: keeps each script as BOARD\SCRIPTn.CMD, leaves
// BOARD\GCL.ERRCODE as ERRCODE.LOG when present, ends with BOARD\GCL.RC.
inline constexpr const char kGclBody[] = R"SH(n=1
while [ -f "$B/SCRIPT$n.CMD" ]; do n=$((n + 1)); done
cp "$(host "$1")" "$B/SCRIPT$n.CMD"
[ -f "$B/GCL.ERRCODE" ] && cp "$B/GCL.ERRCODE" ERRCODE.LOG
echo "gcl talks"
rc=0; [ -f "$B/GCL.RC" ] && rc=$(cat "$B/GCL.RC")
exit $rc
)SH";

// The print program: says so on its output, ends with BOARD\FAXP.RC.
inline constexpr const char kFaxpBody[] = R"SH(echo "faxp prints"
rc=0; [ -f "$B/FAXP.RC" ] && rc=$(cat "$B/FAXP.RC")
exit $rc
)SH";

class GammaSite : public PassSite {
 public:
  GammaSite() {
    site_.MakeDir("BOARD");
    for (const char* p : {"FAXC.EXE", "FAXW.EXE", "FAXPCL.EXE", "FAXPS.EXE", "FAXE.EXE",
                          "FAXA.EXE", "FAXV.EXE"}) {
      InstallStandIn(p, kConverterBody);
    }
    InstallStandIn("GCL.EXE", kGclBody);
    InstallStandIn("GFQFLUSH.EXE", kGfqflushBody);
    InstallStandIn("FAXP.EXE", kFaxpBody);
  }

  // A stand-in at \GAMMA\<name> running body after the recording head.
  void InstallStandIn(const std::string& name, std::string_view body) {
    InstallProgram("GAMMA/" + name, std::string(kStandInHead) + std::string(body));
  }
  void RemoveStandIn(const std::string& name) { std::remove(site_.Host("GAMMA/" + name).c_str()); }

  // A control file of the stand-ins (BOARD\<name>).
  void Board(const std::string& name, std::string_view content) {
    site_.WriteFile("BOARD/" + name, content);
  }

  // The recorded command lines, each split into its words.
  std::vector<std::vector<std::string>> Calls() const {
    std::vector<std::vector<std::string>> calls;
    std::istringstream in(site_.ReadFile("CALLS.LOG"));
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> words;
      size_t start = 0;
      for (;;) {
        size_t tab = line.find('\t', start);
        words.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      calls.push_back(words);
    }
    return calls;
  }
  // The recorded calls of one program.
  std::vector<std::vector<std::string>> CallsOf(const std::string& name) const {
    std::vector<std::vector<std::string>> of;
    for (auto& c : Calls()) {
      if (!c.empty() && c[0] == name) of.push_back(c);
    }
    return of;
  }
  void ClearCalls() { std::remove(site_.Host("CALLS.LOG").c_str()); }

  // Setup files with an administrator, a routing setting and one FAX service.
  static tools::SetupConfig DefaultSetup() {
    tools::SetupConfig config;
    config.admin.administrator = "GATEADMIN";
    config.admin.incoming_fax_to = "Both";
    config.admin.printer_driver = "-m1";
    config.admin.watchdog_minutes = "40";
    tools::ServiceSettings fax;
    fax.name = "FAX";
    fax.type = "FAX";
    fax.service_class = 2;
    fax.fax_number = "+41 1 234 56 78";
    fax.max_attempts = "3";
    fax.dial_prefix = "0,";
    fax.voice_number = "+41 1 234 56 00";
    config.services.push_back(fax);
    return config;
  }
  void WriteSetup(const tools::SetupConfig& config) {
    std::string error;
    ASSERT_EQ(tools::WriteSetupFiles(config, &error), 0) << error;
  }

  // A pending FAX item, due now.
  static ListItem FaxItem(int16_t number, const std::string& files, const std::string& options = "P0") {
    tools::AddRequest r;
    r.fax_number = "01 234 56 78";
    r.recipient = "Jane Roe";
    r.sender = "JSMITH (John Smith)";
    r.files = files;
    r.options = options;
    r.attempts = 3;
    r.due_time = 0;
    return tools::MakeOutboundItem(r, number, std::time(nullptr));
  }

  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                const std::string& shell_prefix = "") {
    return RunIn(program, args, shell_prefix);
  }
  RunResult Mailhub(const std::vector<std::string>& args = {}, const std::string& shell_prefix = "") {
    return Run("mailhub-gammalink", args, shell_prefix);
  }
  RunResult Outtray(const std::vector<std::string>& args = {}) { return Run("outtray", args); }
};

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_GAMMALINK_GAMMALINK_SITE_H_
