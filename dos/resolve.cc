#include "dos/resolve.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/dospath.h"
#include "dos/drives.h"

namespace dos {

namespace {

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string UpperAsciiText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// The host path of name inside host directory dir.
std::string HostChild(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path != "/") path += '/';
  path += name;
  return path;
}

// The name under which component exists in host directory dir: the exact
// name when it exists, else the first entry (in name order) equal to it
// ignoring case, else the component in upper case, as DOS creates it.
std::string MatchComponent(const std::string& dir, const std::string& component) {
  struct stat st;
  if (lstat(HostChild(dir, component).c_str(), &st) == 0) return component;
  std::string best;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      if (EqualsIgnoreAsciiCase(name, component) && (best.empty() || name < best))
        best = std::string(name);
    }
    closedir(d);
  }
  return best.empty() ? UpperAsciiText(component) : best;
}

void AppendComponents(std::string_view text, std::vector<std::string>* components) {
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = i;
    while (j < text.size() && !IsSeparator(text[j])) ++j;
    std::string_view part = text.substr(i, j - i);
    if (part.empty() || part == ".") {
      // nothing: "\\" runs and "." stay where they are
    } else if (part == "..") {
      // Never above the drive root.
      if (!components->empty()) components->pop_back();
    } else {
      // A dot that ends a name only says it has no extension: DOS stores
      // "EOM." as EOM, so that is the name to find or create.
      size_t end = part.find_last_not_of('.');
      if (end != std::string_view::npos) part = part.substr(0, end + 1);
      components->emplace_back(part);
    }
    i = j + 1;
  }
}

// Resolves a located path on the host: the host path and the components as
// found on disk.
void ResolveOnHost(const DosLocation& location, std::string* host,
                   std::vector<std::string>* found) {
  std::string path = DriveRoot(location.drive);
  for (const std::string& component : location.components) {
    std::string name = MatchComponent(path, component);
    if (found) found->push_back(name);
    path = HostChild(path, name);
  }
  *host = path;
}

}  // namespace

bool LocateDosPath(std::string_view path, DosLocation* location) {
  *location = DosLocation();
  // A DOS path ends at its first NUL byte. What follows must not reach the
  // host either: there the NUL would cut the host path short, after a ".."
  // that never met the drive-root check.
  path = path.substr(0, path.find('\0'));
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  int drive;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = DriveNumber(rest[0]);
    rest.remove_prefix(2);
  } else {
    drive = CurrentDrive();
  }
  if (!DriveConfigured(drive)) {
    errno = drive < 0 ? ENOENT : ENODEV;
    return false;
  }
  location->drive = drive;
  if (rest.empty() || !IsSeparator(rest.front())) {
    std::string current;
    if (!CurrentDirectory(drive, &current)) {
      errno = ENOENT;
      return false;
    }
    AppendComponents(current, &location->components);
  }
  AppendComponents(rest, &location->components);
  return true;
}

bool AbsoluteDosPath(std::string_view path, std::string* absolute) {
  DosLocation location;
  if (!LocateDosPath(path, &location)) return false;
  std::string host;
  std::vector<std::string> found;
  ResolveOnHost(location, &host, &found);
  std::string out(1, static_cast<char>('A' + location.drive));
  out += ":\\";
  for (size_t i = 0; i < found.size(); ++i) {
    if (i) out += '\\';
    out += found[i];
  }
  *absolute = out;
  return true;
}

bool ToHostPath(std::string_view path, std::string* host_path) {
  DosLocation location;
  if (!LocateDosPath(path, &location)) return false;
  ResolveOnHost(location, host_path, nullptr);
  return true;
}

int DriveOfPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    int drive = DriveNumber(path[0]);
    return DriveConfigured(drive) ? drive : -1;
  }
  return CurrentDrive();
}

}  // namespace dos
