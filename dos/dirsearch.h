// Directory search with DOS wildcards.
//
// The pattern's name and extension are matched separately, ignoring case:
// "*" matches the rest of its part, "?" one character or the end of the part
// ("????P001.???" matches "A123P001.TIF", not "P001.TIF"); a name without a
// dot has an empty extension. Only ordinary files are found unless
// directories are asked for. Matches come oldest first by modification time,
// then by name, so queues are served first in, first out.
#ifndef FAXGATE_DOS_DIRSEARCH_H_
#define FAXGATE_DOS_DIRSEARCH_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum SearchAttr : unsigned {
  kAttrNormal = 0x00,
  kAttrDirectory = 0x10,  // also find directories
};

struct FoundFile {
  std::string name;  // the entry's name as stored on disk, no directory
  int64_t size = 0;
  std::time_t time = 0;  // modification time
  bool directory = false;
};

// Finds the entries that match the last component of pattern in the
// directory its other components name. Returns the number of matches (0 when
// none or when the directory cannot be read). Entries whose host names begin
// with a dot are never found (DOS has no such names).
int FindFiles(std::string_view pattern, unsigned attrs, std::vector<FoundFile>* found);

// The DOS match of one name against one wildcard pattern, ignoring case.
bool MatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace dos

#endif  // FAXGATE_DOS_DIRSEARCH_H_
