// Drive table and current directory.
//
// FAXGATE_DRIVE_A .. FAXGATE_DRIVE_Z name the host directory that is the
// root of each DOS drive; with none set there is no drive at all (a site is
// never the whole host by accident). The current
// drive is the one whose root holds the host working directory (the deepest
// root where roots nest); its current directory is the rest of the host path.
// Another drive's current directory is its root unless FAXGATE_CWD_<L> names
// a directory of it.
#ifndef FAXGATE_DOS_DRIVES_H_
#define FAXGATE_DOS_DRIVES_H_

#include <string>
#include <string_view>

namespace dos {

constexpr int kDriveCount = 26;  // A: .. Z:, numbered 0 .. 25

// Reads the drive table from the environment again. Programs call it once at
// start-up (through InitPlatform); tests call it after changing the variables.
void LoadDriveTable();

// True when drive (0 = A:) has a root.
bool DriveConfigured(int drive);

// The host directory that is the drive's root, without a trailing slash
// (except for "/" itself); empty when the drive is not configured.
std::string DriveRoot(int drive);

// The drive holding the host working directory, or -1 when the working
// directory lies outside every configured drive (or cannot be read).
int CurrentDrive();

// The DOS current directory of a drive without drive letter and without
// leading backslash ("KVS", "GATE\WORK"; empty at the root). Fails (returns
// false) for a drive that is not configured or when the working directory
// cannot be read.
bool CurrentDirectory(int drive, std::string* dir);

// Drive number of a letter ('c' or 'C' -> 2), -1 for anything else.
int DriveNumber(char letter);

// True when at least one drive has a root.
bool AnyDriveConfigured();

// Start-up check of every program: when no drive is set, or the working
// directory lies outside every configured drive, prints a clear message naming the program on the
// standard error stream and returns -1; 0 otherwise.
int CheckWorkingDirectory(std::string_view program);

}  // namespace dos

#endif  // FAXGATE_DOS_DRIVES_H_
