/*
 * Cuts a DOS path into drive, directory, name and extension, and joins such parts again. Both work
 * on text alone, so the path need not exist.
 */
#include "dos/dospath.h"

namespace dos {

int SplitPath(std::string_view path, PathParts* parts) {
  *parts = PathParts();
  int flags = 0;
  std::string_view rest = path;
  // Without a letter in front, a colon is left in the text as an ordinary character.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    parts->drive = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
    flags |= kSplitDrive;
  }

  size_t last_sep = std::string_view::npos;
  for (size_t i = 0; i < rest.size(); ++i)
    if (IsSeparator(rest[i])) last_sep = i;
  std::string_view file = rest;
  if (last_sep != std::string_view::npos) {
    parts->dir = std::string(rest.substr(0, last_sep + 1));
    file = rest.substr(last_sep + 1);
  }
  // "." and ".." name directories, never a file with an extension.
  if (file == "." || file == "..") {
    // "\KVS\.." becomes the directory "\KVS\.." with no name, and MergePath would return it as
    // "\KVS\..\".
    parts->dir += std::string(file);
    file = std::string_view();
  }
  if (!parts->dir.empty()) flags |= kSplitDirectory;

  // "A.B.TIF" gives "A.B" and ".TIF"; ".TIF" gives an empty name, so kSplitFilename stays clear.
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    parts->ext = std::string(file.substr(dot));
    file = file.substr(0, dot);
    flags |= kSplitExtension;
  }
  parts->name = std::string(file);
  if (!parts->name.empty()) flags |= kSplitFilename;

  // Wildcards count in the name and extension; one in the directory part sets no flag.
  for (char c : parts->name + parts->ext)
    if (c == '*' || c == '?') flags |= kSplitWildcards;
  return flags;
}

std::string MergePath(const PathParts& parts) {
  std::string path = parts.drive;
  // Accepts a bare drive letter: "C" and "C:" give the same path.
  if (!parts.drive.empty() && parts.drive.back() != ':') path += ':';
  path += parts.dir;
  if (!parts.dir.empty() && !IsSeparator(parts.dir.back())) path += '\\';
  path += parts.name;
  if (!parts.ext.empty()) {
    if (parts.ext.front() != '.') path += '.';
    path += parts.ext;
  }
  return path;
}

}  // namespace dos
