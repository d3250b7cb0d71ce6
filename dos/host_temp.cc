/*
 * Makes a uniquely named scratch folder and keeps its path for the destructor to remove.
 */
#include "dos/host_temp.h"

#include <sys/stat.h>

#include <cstdlib>

#include "dos/host_file.h"

namespace dos {

HostTempDirectory::~HostTempDirectory() {
  if (!path_.empty()) RemoveHostDirectory(path_);
}

int HostTempDirectory::Create() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/faxgate-XXXXXX";
  if (!::mkdtemp(pattern.data())) return -1;
  // Set only on success, so the destructor skips a folder that was never made.
  path_ = pattern;
  return 0;
}

bool HostPathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace dos
