#include "dos/dirsearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "dos/dospath.h"
#include "dos/resolve.h"

namespace dos {

namespace {

// One part (name or extension) of a DOS match. DOS pads both parts with blanks
// and lets "?" match the padding, so "?" also matches the end of the part;
// "*" stands for "?" up to the end, so it matches the rest and whatever follows
// it in the pattern is not looked at.
bool MatchPart(std::string_view pattern, std::string_view part) {
  size_t at = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (at < part.size()) ++at;
      continue;
    }
    if (at >= part.size() || UpperAscii(p) != UpperAscii(part[at])) return false;
    ++at;
  }
  return at == part.size();
}

// Name and extension of a name: the extension follows the last dot; a name
// without a dot has an empty one.
void SplitName(std::string_view name, std::string_view* base, std::string_view* ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    *base = name;
    *ext = {};
  } else {
    *base = name.substr(0, dot);
    *ext = name.substr(dot + 1);
  }
}

struct Match {
  FoundFile file;
  long nanoseconds = 0;
};

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  std::string_view pattern_base, pattern_ext, name_base, name_ext;
  SplitName(pattern, &pattern_base, &pattern_ext);
  SplitName(name, &name_base, &name_ext);
  return MatchPart(pattern_base, name_base) && MatchPart(pattern_ext, name_ext);
}

int FindFiles(std::string_view pattern, unsigned attrs, std::vector<FoundFile>* found) {
  if (found) found->clear();

  // The directory is everything before the last component, drive included;
  // a trailing "." names it also when that part is empty ("C:*.TIF", "*.*").
  size_t cut = pattern.size();
  while (cut > 0 && !IsSeparator(pattern[cut - 1]) && !(cut == 2 && pattern[1] == ':')) --cut;
  std::string_view wildcard = pattern.substr(cut);
  if (wildcard.empty()) return 0;
  std::string directory(pattern.substr(0, cut));
  directory += '.';

  std::string host_dir;
  if (!ToHostPath(directory, &host_dir)) return 0;
  DIR* dir = opendir(host_dir.c_str());
  if (!dir) return 0;

  std::vector<Match> matches;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!MatchWildcard(wildcard, name)) continue;
    // stat, not lstat: a link counts as what it points to, and a dangling
    // link is not found at all.
    std::string host = host_dir;
    if (host.empty() || host.back() != '/') host += '/';
    host += name;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) continue;
    bool is_dir = S_ISDIR(st.st_mode);
    if (is_dir ? !(attrs & kAttrDirectory) : !S_ISREG(st.st_mode)) continue;
    Match m;
    m.file.name = std::string(name);
    m.file.size = static_cast<int64_t>(st.st_size);
    m.file.time = st.st_mtim.tv_sec;
    m.file.directory = is_dir;
    m.nanoseconds = st.st_mtim.tv_nsec;
    matches.push_back(std::move(m));
  }
  closedir(dir);

  std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
    if (a.file.time != b.file.time) return a.file.time < b.file.time;
    if (a.nanoseconds != b.nanoseconds) return a.nanoseconds < b.nanoseconds;
    return a.file.name < b.file.name;
  });
  if (found) {
    found->reserve(matches.size());
    for (auto& m : matches) found->push_back(std::move(m.file));
  }
  return static_cast<int>(matches.size());
}

}  // namespace dos
