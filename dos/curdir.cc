/*
 * Moves between DOS paths and the host's working directory, which is the single record of where
 * the program stands.
 */
#include "dos/curdir.h"

#include <unistd.h>

#include <cerrno>

#include "dos/drives.h"
#include "dos/resolve.h"

namespace dos {

int ChangeDirectory(std::string_view path) {
  std::string host;
  if (!ToHostPath(path, &host)) return -1;
  return chdir(host.c_str()) == 0 ? 0 : -1;
}

bool CurrentDosDirectory(std::string* path) {
  int drive = CurrentDrive();
  std::string dir;
  if (drive < 0 || !CurrentDirectory(drive, &dir)) {
    // Set here because the drive lookups do not promise an errno. *path stays untouched on
    // failure.
    errno = ENOENT;
    return false;
  }
  *path = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
  return true;
}

}  // namespace dos
