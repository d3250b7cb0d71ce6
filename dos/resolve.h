// From DOS paths to host paths.
//
// "." and ".." are resolved lexically and never climb above the drive root,
// so no DOS path reaches a host file outside the drive table. Every component
// is matched against the existing directory entries ignoring ASCII case (an
// exact match first); a component that matches nothing is taken in upper
// case, which is how DOS stores a name that is created new. Dots that end a
// name are dropped, as DOS drops them ("EOM." is the file EOM).
#ifndef FAXGATE_DOS_RESOLVE_H_
#define FAXGATE_DOS_RESOLVE_H_

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct DosLocation {
  int drive = -1;                       // 0 = A:
  std::vector<std::string> components;  // from the drive root, "." and ".." resolved
};

// Makes path absolute on its drive: the drive's current directory is put in
// front of a relative path, "." and ".." are resolved. Fails (false, errno
// set to ENOENT) for an empty path or a drive that is not configured.
bool LocateDosPath(std::string_view path, DosLocation* location);

// The absolute DOS form "C:\KVS\OUTGOING\F001P001.TIF" of a path (the case
// of existing entries as found on disk, new components in upper case).
bool AbsoluteDosPath(std::string_view path, std::string* absolute);

// The host path of a DOS path; false with errno set when it cannot be formed.
bool ToHostPath(std::string_view path, std::string* host_path);

// The drive of a DOS path (its letter or the current drive), -1 on failure.
int DriveOfPath(std::string_view path);

}  // namespace dos

#endif  // FAXGATE_DOS_RESOLVE_H_
