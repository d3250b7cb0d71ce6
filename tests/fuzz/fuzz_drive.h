// A drive C: of the fuzz target's own: a temporary directory, entered at
// start and removed at exit, for targets that read through files.
#ifndef FAXGATE_TESTS_FUZZ_FUZZ_DRIVE_H_
#define FAXGATE_TESTS_FUZZ_FUZZ_DRIVE_H_

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/drives.h"

namespace faxgate::fuzz {

inline std::string& FuzzDriveDir() {
  static std::string dir;
  return dir;
}

inline void RemoveFuzzDrive() {
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
  std::filesystem::remove_all(FuzzDriveDir(), ec);
}

inline void EnterFuzzDrive() {
  std::string dir = (std::filesystem::temp_directory_path() / "faxgate-fuzz-XXXXXX").string();
  if (!mkdtemp(dir.data())) abort();
  setenv("FAXGATE_DRIVE_C", dir.c_str(), 1);
  std::filesystem::current_path(dir);
  FuzzDriveDir() = dir;
  std::atexit(RemoveFuzzDrive);
  dos::LoadDriveTable();
}

}  // namespace faxgate::fuzz

#endif  // FAXGATE_TESTS_FUZZ_FUZZ_DRIVE_H_
