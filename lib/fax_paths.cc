/*
 * Completes and edits DOS paths by splitting them into drive, directory, name and extension,
 * changing one part and merging them again. MakeFullPath fills in what is missing from the current
 * drive and directory, and sends its system failures through FullPathFailed.
 */
#include "lib/fax_paths.h"

#include <cstdio>

#include "dos/dospath.h"
#include "dos/drives.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/strutil.h"

namespace faxgate {

namespace {

std::nullopt_t FullPathFailed() {
  // With no error recorded, the line printed next would have no cause to name, so "not found"
  // stands in.
  if (dos::LastError() == 0) dos::SetLastErrorKind(dos::ErrorKind::kNotFound);
  ShowErrorLinef("MakeFullPath: %s", dos::LastErrorText().c_str());
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MakeFullPath(std::string_view path) {
  if (path.empty()) return std::nullopt;
  // Cleared so that FullPathFailed cannot report an error left by an earlier call.
  dos::SetLastError(0);
  const int current = dos::CurrentDrive();
  if (current < 0) return FullPathFailed();

  dos::PathParts parts;
  dos::SplitPath(path, &parts);
  int drive = current;
  if (parts.drive.empty()) {
    parts.drive = std::string(1, static_cast<char>('A' + current)) + ":";
  } else {
    drive = dos::DriveNumber(parts.drive[0]);
    parts.drive[0] = ToUpperAscii(parts.drive[0]);
  }

  if (parts.dir.empty() || !dos::IsSeparator(parts.dir[0])) {
    if (!dos::DriveConfigured(drive)) {
      dos::SetLastErrorKind(dos::ErrorKind::kNoDevice);
      return FullPathFailed();
    }
    std::string cwd;
    dos::SetLastError(0);
    if (!dos::CurrentDirectory(drive, &cwd)) return FullPathFailed();
    // The current directory arrives without its leading backslash and is empty at the root:
    // "GATE\WORK" and "OUT\" give "\GATE\WORK\OUT\", while at the root "OUT\" becomes "\OUT\".
    parts.dir = cwd.empty() ? "\\" + parts.dir : "\\" + cwd + "\\" + parts.dir;
  }
  return dos::MergePath(parts);
}

void ChangeExtension(std::string* path, std::string_view extension) {
  dos::PathParts parts;
  dos::SplitPath(*path, &parts);
  if (!extension.empty() && extension[0] == '.') {
    // Four characters here include the dot, so ".TIFF" and, in the branch below, "TIFF" both end
    // as ".TIF".
    parts.ext = std::string(extension.substr(0, 4));
  } else {
    parts.ext = "." + std::string(extension.substr(0, 3));
  }
  *path = dos::MergePath(parts);
}

size_t StripExtension(std::string* path) {
  dos::PathParts parts;
  dos::SplitPath(*path, &parts);
  parts.ext.clear();
  *path = dos::MergePath(parts);
  return path->size();
}

int GetExtension(std::string_view path, std::string* extension) {
  dos::PathParts parts;
  int flags = dos::SplitPath(path, &parts);
  *extension = parts.ext;
  return flags;
}

int GetBaseName(std::string_view path, std::string* name) {
  dos::PathParts parts;
  int flags = dos::SplitPath(path, &parts);
  *name = parts.name;
  return flags;
}

}  // namespace faxgate
