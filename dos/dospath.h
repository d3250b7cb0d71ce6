// The DOS path splitter and merger (fnsplit / fnmerge).
//
// A DOS path is [L:][\]dir\...\name[.ext]; "/" is accepted as a separator.
// The directory part keeps its trailing separator, the extension its dot.
// Nothing here touches the host.
#ifndef FAXGATE_DOS_DOSPATH_H_
#define FAXGATE_DOS_DOSPATH_H_

#include <string>
#include <string_view>

namespace dos {

// Flags reported by SplitPath, as the DOS splitter reports them.
enum SplitFlag : int {
  kSplitWildcards = 0x01,
  kSplitExtension = 0x02,
  kSplitFilename = 0x04,
  kSplitDirectory = 0x08,
  kSplitDrive = 0x10,
};

struct PathParts {
  std::string drive;  // "C:" or empty
  std::string dir;    // "\KVS\OUTGOING\" or "OUT\" or empty
  std::string name;   // "F001P001"
  std::string ext;    // ".TIF", "." or empty
};

// Splits path into its parts and returns the flags of the parts present.
// The extension starts at the last dot of the last component; "." and ".."
// as the last component count as directory, not as name.
int SplitPath(std::string_view path, PathParts* parts);

// Joins parts back into a path. A directory without a trailing separator
// gets a backslash; an extension without a leading dot gets one.
std::string MergePath(const PathParts& parts);

// True for "\" and "/".
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// c in upper case for ASCII letters; DOS folds names only in that range.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace dos

#endif  // FAXGATE_DOS_DOSPATH_H_
