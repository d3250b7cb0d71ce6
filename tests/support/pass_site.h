// What the tests of both gateway passes and their print tools share of a
// site: the gateway root's directories, the transit lists as bytes and as
// items, programs installed as scripts, console lines as the programs show
// them, and runs of the build's programs.
#ifndef FAXGATE_TESTS_SUPPORT_PASS_SITE_H_
#define FAXGATE_TESTS_SUPPORT_PASS_SITE_H_

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/list_format.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"

namespace faxgate::testing {

// A console line as ShowMessage prints it.
inline std::string ConsoleLine(std::string_view tag, std::string_view text) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%-8s - %-68s\n", std::string(tag).c_str(), std::string(text).c_str());
  return buf;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A list file holding a new header and the items.
inline std::string ListBytes(const std::vector<ListItem>& items) {
  ListHeader header = MakeListHeader();
  std::string bytes(header.begin(), header.end());
  for (const ListItem& item : items) bytes.append(item.bytes.begin(), item.bytes.end());
  return bytes;
}

// The items of a list file's bytes (its header skipped, a short tail left
// out).
inline std::vector<ListItem> ParseList(const std::string& bytes) {
  std::vector<ListItem> items;
  for (size_t at = kListHeaderSize; at + kListItemSize <= bytes.size(); at += kListItemSize) {
    ListItem item;
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + kListItemSize),
              item.bytes.begin());
    items.push_back(item);
  }
  return items;
}

// A pass run that a stop signal reached while it worked on the first
// item: it ended as a pass does (end_line last), after saying that it sent
// nothing from the second item on.
inline void ExpectStoppedAfterFirstItem(const RunResult& r, const std::string& end_line) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, ConsoleLine("MAILHUB", "Stop requested: no fax is sent from item 2 on")))
      << r.out;
  ASSERT_GE(r.out.size(), end_line.size());
  EXPECT_EQ(r.out.substr(r.out.size() - end_line.size()), end_line);
}

// A site with the gateway root's directories, entered at KVS\.
class PassSite {
 public:
  PassSite() {
    for (const char* dir : {"KVS/TRANSITLIST", "KVS/OUTGOING", "KVS/INCOMING", "KVS/OUTTRAY", "KVS/LOG"}) {
      site_.MakeDir(dir);
    }
  }

  TempSite& site() { return site_; }

  // A program file that runs (a "#!" script), at a path relative to the
  // drive root.
  void InstallProgram(const std::string& relative, std::string_view content) {
    site_.WriteFile(relative, content);
    chmod(site_.Host(relative).c_str(), 0755);
  }

  void WriteListFile(const std::string& relative, const std::vector<ListItem>& items) {
    site_.WriteFile(relative, ListBytes(items));
  }
  std::vector<ListItem> ReadListFile(const std::string& relative) const {
    return ParseList(site_.ReadFile(relative));
  }
  void WriteOutList(const std::vector<ListItem>& items) { WriteListFile("KVS/TRANSITLIST/OUTLIST", items); }
  std::vector<ListItem> OutList() const { return ReadListFile("KVS/TRANSITLIST/OUTLIST"); }
  std::vector<ListItem> InList() const { return ReadListFile("KVS/TRANSITLIST/INLIST"); }

  std::string Read(const std::string& relative) const { return site_.ReadFile(relative); }
  bool Exists(const std::string& relative) const { return site_.Exists(relative); }
  void Write(const std::string& relative, std::string_view bytes) { site_.WriteFile(relative, bytes); }

  // Runs a program of the build in the gateway root; shell_prefix runs
  // first in the same shell (limits, traps).
  RunResult RunIn(const std::string& program, const std::vector<std::string>& args,
                  const std::string& shell_prefix = "") {
    return RunBuiltProgram(site_, program, args, shell_prefix);
  }

 protected:
  TempSite site_;
};

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_SUPPORT_PASS_SITE_H_
