#include "dos/host_temp.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace dos {

HostTempDirectory::~HostTempDirectory() {
  if (path_.empty()) return;
  if (DIR* d = ::opendir(path_.c_str())) {
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    for (const auto& n : names) ::unlink((path_ + "/" + n).c_str());
  }
  ::rmdir(path_.c_str());
}

int HostTempDirectory::Create() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/faxgate-XXXXXX";
  if (!::mkdtemp(pattern.data())) return -1;
  path_ = pattern;
  return 0;
}

bool HostPathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace dos
