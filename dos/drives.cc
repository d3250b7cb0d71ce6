/*
 * Maps DOS drive letters to host directories taken from the environment, and works out from the
 * host's working directory which drive and DOS directory are current. The table is read on first
 * use and then kept, so later changes to the variables count only after another LoadDriveTable
 * call. The working directory is asked for anew each time, so a chdir shows at once.
 * CheckWorkingDirectory is the start-up test that tells the user what is not set.
 */
#include "dos/drives.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace dos {

namespace {

struct DriveTable {
  bool loaded = false;
  std::array<std::string, kDriveCount> roots;       // host directories, "" = none
  std::array<std::string, kDriveCount> directories; // FAXGATE_CWD_<L>, DOS form
};

// Gives the table without loading it. LoadDriveTable must use this one: going through Table()
// while loaded is still false would recurse without end.
DriveTable& RawTable() {
  static DriveTable table;
  return table;
}

DriveTable& Table() {
  DriveTable& table = RawTable();
  if (!table.loaded) LoadDriveTable();
  return table;
}

// The host working directory, "" when it cannot be read.
std::string HostWorkingDirectory() {
  char buf[PATH_MAX];
  // A path too long for the buffer also fails and counts as unreadable.
  if (!getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

// A drive root as an absolute, symlink-free host path, so that it compares
// with what getcwd reports.
std::string NormaliseRoot(const char* value) {
  std::string root = value;
  char resolved[PATH_MAX];
  // realpath fails for a root that does not exist; the text is then kept and only made absolute
  // below.
  if (realpath(value, resolved)) root = resolved;
  if (!root.empty() && root[0] != '/') {
    std::string cwd = HostWorkingDirectory();
    root = cwd + "/" + root;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// FAXGATE_CWD_<L> in DOS form, without leading or trailing separators.
std::string NormaliseDirectory(const char* value) {
  std::string dir = value;
  for (char& c : dir)
    if (c == '/') c = '\\';
  size_t begin = dir.find_first_not_of('\\');
  // Empty or nothing but separators means the drive's root.
  if (begin == std::string::npos) return std::string();
  size_t end = dir.find_last_not_of('\\');
  return dir.substr(begin, end - begin + 1);
}

bool UnderRoot(const std::string& path, const std::string& root) {
  // The root "/" needs its own case: in "/KVS" the character after it is "K", which the separator
  // test below would refuse.
  if (root == "/") return true;
  if (path.compare(0, root.size(), root) != 0) return false;
  // A bare prefix is not enough: "/srv/faxgate2" does not lie under "/srv/faxgate".
  return path.size() == root.size() || path[root.size()] == '/';
}

}  // namespace

void LoadDriveTable() {
  DriveTable& t = RawTable();
  for (int d = 0; d < kDriveCount; ++d) {
    char letter = static_cast<char>('A' + d);
    std::string name = std::string("FAXGATE_DRIVE_") + letter;
    const char* root = getenv(name.c_str());
    // An empty variable counts the same as an unset one: no such drive.
    t.roots[d] = (root && *root) ? NormaliseRoot(root) : std::string();
    std::string cwd_name = std::string("FAXGATE_CWD_") + letter;
    const char* dir = getenv(cwd_name.c_str());
    t.directories[d] = dir ? NormaliseDirectory(dir) : std::string();
  }
  t.loaded = true;
}

bool DriveConfigured(int drive) {
  // The range is tested before the table is indexed, so -1 from CurrentDrive or DriveNumber is a
  // valid argument.
  return drive >= 0 && drive < kDriveCount && !Table().roots[drive].empty();
}

std::string DriveRoot(int drive) {
  if (!DriveConfigured(drive)) return std::string();
  return Table().roots[drive];
}

int CurrentDrive() {
  std::string cwd = HostWorkingDirectory();
  if (cwd.empty()) return -1;
  const DriveTable& t = Table();
  // With the same root on two letters the lower one wins, as a later drive must have a longer root
  // to replace it.
  int best = -1;
  for (int d = 0; d < kDriveCount; ++d) {
    const std::string& root = t.roots[d];
    if (root.empty() || !UnderRoot(cwd, root)) continue;
    // The deepest root wins where roots nest.
    if (best < 0 || root.size() > t.roots[best].size()) best = d;
  }
  return best;
}

bool CurrentDirectory(int drive, std::string* dir) {
  if (!DriveConfigured(drive)) return false;
  const DriveTable& t = Table();
  int current = CurrentDrive();
  // The host has one working directory, so for other drives the directory is the FAXGATE_CWD_<L>
  // setting, not checked for existence.
  if (drive != current) {
    *dir = t.directories[drive];
    return true;
  }
  std::string cwd = HostWorkingDirectory();
  if (cwd.empty()) return false;
  const std::string& root = t.roots[drive];
  // CurrentDrive has matched the root as a prefix, so it can be cut off by length:
  // "/srv/faxgate/KVS" leaves "/KVS", then "KVS". At the root itself the result is empty.
  std::string rest = root == "/" ? cwd.substr(1) : cwd.substr(root.size());
  while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
  for (char& c : rest)
    if (c == '/') c = '\\';
  *dir = rest;
  return true;
}

int DriveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

bool AnyDriveConfigured() {
  for (int d = 0; d < kDriveCount; ++d)
    if (DriveConfigured(d)) return true;
  return false;
}

int CheckWorkingDirectory(std::string_view program) {
  // Tested first because with no drive at all the second message, about the working directory,
  // would mislead.
  if (!AnyDriveConfigured()) {
    std::fprintf(stderr,
                 "%.*s: no drive is set, so there is no site to work on: set FAXGATE_DRIVE_C to "
                 "the host directory that is the site's drive C: (export "
                 "FAXGATE_DRIVE_C=/srv/faxgate) and run the program in its KVS directory\n",
                 static_cast<int>(program.size()), program.data());
    return -1;
  }
  // Any configured drive will do; whether the directory is the right one on it is not tested here.
  if (CurrentDrive() >= 0) return 0;
  std::string cwd = HostWorkingDirectory();
  std::fprintf(stderr,
               "%.*s: the working directory %s lies on no drive; set FAXGATE_DRIVE_C "
               "(or another FAXGATE_DRIVE_<letter>) to a directory that holds it\n",
               static_cast<int>(program.size()), program.data(),
               cwd.empty() ? "(unreadable)" : cwd.c_str());
  return -1;
}

}  // namespace dos
