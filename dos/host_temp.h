// Private scratch folders for the output of host programs our tools start
// (a renderer writes its pages there), and whether a host path exists.
#ifndef FAXGATE_DOS_HOST_TEMP_H_
#define FAXGATE_DOS_HOST_TEMP_H_

#include <string>

namespace dos {

// A new folder only this user can enter, under TMPDIR (or /tmp), removed
// with the files in it when the object goes.
class HostTempDirectory {
 public:
  HostTempDirectory() = default;
  ~HostTempDirectory();
  HostTempDirectory(const HostTempDirectory&) = delete;
  HostTempDirectory& operator=(const HostTempDirectory&) = delete;

  // 0, or -1 with errno set.
  int Create();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// True when the host path names an existing file or folder.
bool HostPathExists(const std::string& path);

}  // namespace dos

#endif  // FAXGATE_DOS_HOST_TEMP_H_
