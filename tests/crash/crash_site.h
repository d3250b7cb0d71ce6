// The crash and fault harness: whole passes of a board's gateway program on
// a real site with the board substitute, killed at each file-changing
// system call in turn or made to meet a failing write (tests/crash's
// preloaded shim does both), each followed by clean passes, after which the
// site must have lost and doubled nothing.
#ifndef FAXGATE_TESTS_CRASH_CRASH_SITE_H_
#define FAXGATE_TESTS_CRASH_CRASH_SITE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/list_format.h"
#include "lib/strutil.h"
#include "tests/support/pass_site.h"

namespace faxgate::testing {

// What is tried to a pass.
struct Trial {
  long crash_at = 0;  // the call the pass is killed at; 0 none
  long fault_at = 0;  // the write that fails; 0 none
  int fault_errno = 0;
  bool fault_always = false;
  std::string Name() const {
    if (crash_at) return "kill at call " + std::to_string(crash_at);
    return std::string(fault_errno == 5 ? "EIO" : "ENOSPC") + (fault_always ? " from" : " at") + " write " +
           std::to_string(fault_at);
  }
};

// The points tried out of 1..n: all of them for the full form
// (FAXGATE_CRASH_FULL set), about `sample` spread evenly otherwise.
inline std::vector<long> Points(long n, long sample) {
  std::vector<long> points;
  const bool full = std::getenv("FAXGATE_CRASH_FULL") != nullptr;
  const long step = full || n <= sample ? 1 : (n + sample - 1) / sample;
  for (long k = 1; k <= n; k += step) points.push_back(k);
  if (!points.empty() && points.back() != n) points.push_back(n);
  return points;
}

// The longest a trial's pass may take.
inline constexpr int kTrialSeconds = 60;

// The shell words that run a program under the shim.
inline std::string ShimPrefix(const Trial& t, const std::string& report = "") {
  // A pass that hangs ends with the signal's status too, which a trial
  // without a kill counts as a failure.
  std::string p = "timeout --foreground -s KILL " + std::to_string(kTrialSeconds) + " env LD_PRELOAD=" +
                  std::string(FAXGATE_CRASH_SHIM) + " ";
  if (t.crash_at) p += "FAXGATE_CRASH_AT=" + std::to_string(t.crash_at) + " ";
  if (t.fault_at) {
    p += "FAXGATE_FAULT_AT=" + std::to_string(t.fault_at) + " FAXGATE_FAULT_ERRNO=" + std::to_string(t.fault_errno) +
         " ";
    if (t.fault_always) p += "FAXGATE_FAULT_ALWAYS=1 ";
  }
  if (!report.empty()) p += "FAXGATE_CRASH_REPORT=" + ShellQuote(report) + " ";
  return p;
}

// A copy of the drive root taken once and put back before every trial.
class SiteSnapshot {
 public:
  explicit SiteSnapshot(const TempSite& site) : site_(site) {
    dir_ = site.root() + ".snapshot";
    Copy(site.root(), dir_);
  }
  ~SiteSnapshot() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Restore() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(site_.root())) std::filesystem::remove_all(e.path(), ec);
    Copy(dir_, site_.root());
    // The gateway root was made anew: the tests' own working directory too.
    if (chdir(site_.Host("KVS").c_str()) != 0) ADD_FAILURE() << "chdir";
  }

 private:
  static void Copy(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                              std::filesystem::copy_options::overwrite_existing);
  }
  const TempSite& site_;
  std::string dir_;
};

// "delivered" calls in every remote's CALLS.LOG, by the remote's digits.
inline std::map<std::string, int> DeliveredCalls(const TempSite& site) {
  std::map<std::string, int> calls;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(site.Host("REMOTE"), ec)) {
    const std::string log = site.ReadFile("REMOTE/" + e.path().filename().string() + "/CALLS.LOG");
    int n = 0;
    for (size_t at = 0; (at = log.find("delivered", at)) != std::string::npos; ++at) ++n;
    calls[e.path().filename().string()] = n;
  }
  return calls;
}

// The delivered calls of the remote whose digits end in digits.
inline int DeliveredTo(const std::map<std::string, int>& calls, const std::string& digits) {
  int n = 0;
  for (const auto& [remote, count] : calls) {
    if (remote.size() >= digits.size() && remote.compare(remote.size() - digits.size(), digits.size(), digits) == 0) {
      n += count;
    }
  }
  return n;
}

// The files of a file list, as host paths under the gateway root.
inline std::vector<std::string> ListedFiles(const std::string& list) {
  std::vector<std::string> files;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string f = list.substr(at, end - at);
    for (char& c : f) {
      if (c == '\\') c = '/';
    }
    if (!f.empty()) files.push_back("KVS/" + f);
    at = end + 1;
  }
  return files;
}

// True when a file exists at the path relative to the drive root, its
// name matched ignoring case as the gateway programs match it.
inline bool ExistsIgnoringCase(const TempSite& site, const std::string& relative) {
  if (site.Exists(relative)) return true;
  const std::filesystem::path p = site.Host(relative);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    if (EqualsIgnoreCase(e.path().filename().string(), p.filename().string())) return true;
  }
  return false;
}

// One outbound item of the site and what may become of it.
struct ItemRole {
  int16_t number = 0;
  std::string digits;              // the remote it goes to; empty when it is never sent
  std::set<int16_t> final_states;  // statuses it may end the trial in
};

// What the harness counts over all trials.
struct HarnessTally {
  int trials = 0;
  int double_sends_in_window = 0;
  std::vector<std::string> failures;
};

// Checks the site after a trial and its clean passes. before: OUTLIST as
// the trial began; attachments: the files and their bytes; delivered
// before: the calls made before the trial; window_items: items the clean
// pass said it sent again after a pass stopped while the board sent them.
inline void CheckInvariants(PassSite& site, const Trial& trial, const std::vector<ListItem>& before,
                            const std::vector<ItemRole>& roles, const std::map<std::string, std::string>& attachments,
                            const std::map<std::string, int>& delivered_before, int received_faxes,
                            const std::set<int16_t>& window_items, HarnessTally* tally) {
  auto fail = [&](const std::string& what) { tally->failures.push_back(trial.Name() + ": " + what); };
  const std::string outlist = site.Read("KVS/TRANSITLIST/OUTLIST");
  if (outlist.size() < kListHeaderSize || (outlist.size() - kListHeaderSize) % kListItemSize != 0) {
    fail("OUTLIST of " + std::to_string(outlist.size()) + " bytes");
    return;
  }
  const std::vector<ListItem> after = site.OutList();
  if (after.size() != before.size()) {
    fail("OUTLIST holds " + std::to_string(after.size()) + " items, not " + std::to_string(before.size()));
    return;
  }
  const std::map<std::string, int> delivered = DeliveredCalls(site.site());
  for (size_t i = 0; i < after.size(); ++i) {
    const ListItem& a = after[i];
    const ListItem& b = before[i];
    const std::string n = std::to_string(b.item_number());
    if (a.item_number() != b.item_number() || a.file_list() != b.file_list() || a.fax_number() != b.fax_number() ||
        a.sender() != b.sender() || a.service() != b.service()) {
      fail("item " + n + " is not the item it was");
      continue;
    }
    for (const ItemRole& role : roles) {
      if (role.number != b.item_number()) continue;
      if (!role.final_states.count(a.status())) {
        fail("item " + n + " ends with status " + std::to_string(a.status()) + ": " + a.notice_text());
      }
      if (role.digits.empty()) {
        if (a.bytes != b.bytes) fail("item " + n + " changed");
        continue;
      }
      const int sends = DeliveredTo(delivered, role.digits) - DeliveredTo(delivered_before, role.digits);
      const int allowed = window_items.count(b.item_number()) ? 2 : 1;
      if (sends > allowed) fail("item " + n + " delivered " + std::to_string(sends) + " times");
      if (sends == 2 && allowed == 2) ++tally->double_sends_in_window;
      const bool delivered_ever = DeliveredTo(delivered, role.digits) > 0;
      if (delivered_ever && (a.status() == kStatusRejected ||
                             a.notice_text().find("deleted by administrator") != std::string::npos)) {
        fail("item " + n + " delivered but reported: " + a.notice_text());
      }
    }
  }
  const std::string inlist = site.Read("KVS/TRANSITLIST/INLIST");
  if (!inlist.empty() && (inlist.size() < kListHeaderSize || (inlist.size() - kListHeaderSize) % kListItemSize != 0)) {
    fail("INLIST of " + std::to_string(inlist.size()) + " bytes");
  }
  int announced = 0;
  for (const ListItem& item : site.InList()) {
    ++announced;
    for (const std::string& f : ListedFiles(item.file_list())) {
      if (!ExistsIgnoringCase(site.site(), f)) fail("INLIST item " + std::to_string(item.item_number()) + " names missing " + f);
    }
  }
  if (announced != received_faxes) {
    fail("received fax announced " + std::to_string(announced) + " times");
  }
  for (const auto& [file, bytes] : attachments) {
    if (site.Read(file) != bytes) fail("attachment " + file + " lost or changed");
  }
}

// Runs every trial on a restored site; check runs the clean passes and the
// invariants.
inline void RunTrials(const SiteSnapshot& snapshot, const std::vector<Trial>& trials,
                      const std::function<void(const Trial&)>& run, HarnessTally* tally) {
  for (const Trial& t : trials) {
    snapshot.Restore();
    run(t);
    ++tally->trials;
  }
}

// The trials of a pass that makes calls file-changing calls, writes of them
// writes: kills at sampled calls, and at sampled writes EIO once, ENOSPC
// once, ENOSPC from then on.
inline std::vector<Trial> TrialsFor(long calls, long writes, long crash_sample, long fault_sample) {
  std::vector<Trial> trials;
  for (long k : Points(calls, crash_sample)) trials.push_back({k, 0, 0, false});
  for (long k : Points(writes, fault_sample)) {
    trials.push_back({0, k, 5, false});
    trials.push_back({0, k, 28, false});
    trials.push_back({0, k, 28, true});
  }
  return trials;
}

// The call and write counts of a whole clean pass, as the shim reports them.
inline bool ReadCounts(const TempSite& site, const std::string& report, long* calls, long* writes) {
  const std::string text = site.ReadFile(report);
  return std::sscanf(text.c_str(), "%ld %ld", calls, writes) == 2;
}

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_CRASH_CRASH_SITE_H_
