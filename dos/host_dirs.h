// Host folders and links for our tools that are given host paths (the
// site maker, the page viewer); the gateway programs use DOS paths.
#ifndef FAXGATE_DOS_HOST_DIRS_H_
#define FAXGATE_DOS_HOST_DIRS_H_

#include <string>
#include <vector>

namespace dos {

// Creates a folder and every missing folder above it. 0, or -1 with errno
// set (EEXIST when something that is not a folder is in the way).
int MakeHostDirectories(const std::string& path);

bool HostIsDirectory(const std::string& path);
// True when something (a file, a folder, a link, even a broken one) has
// that name.
bool HostEntryExists(const std::string& path);

// Size and modification time (nanoseconds since 1970) of a file, so a
// reader can tell whether it changed. 0, or -1 with errno set.
int HostFileStamp(const std::string& path, long long* size, long long* mtime_ns);

// The absolute path of an existing file or folder, links resolved. 0, or
// -1 with errno set.
int AbsoluteHostPath(const std::string& path, std::string* absolute);

// The names in a folder, without "." and "..", sorted. 0, or -1 with errno.
int ListHostDirectory(const std::string& path, std::vector<std::string>* names);

// Makes link a symbolic link to target. 0, or -1 with errno set (EEXIST
// when link is there already).
int MakeHostSymlink(const std::string& target, const std::string& link);

// The target of a symbolic link; -1 with errno set when it is none.
int ReadHostSymlink(const std::string& link, std::string* target);

// Copies a file with its permission bits; the copy is made beside the
// target and renamed over it. 0, or -1 with errno set.
int CopyHostFile(const std::string& from, const std::string& to);

// Makes host_dir the root of a drive for this program and the programs it
// starts (its FAXGATE_DRIVE_<L> variable) and reloads the drive table.
// 0, or -1 with errno set.
int UseDriveRoot(char letter, const std::string& host_dir);

// Makes a host folder the working directory. 0, or -1 with errno set.
int ChangeHostDirectory(const std::string& path);

// The folder of the program running now, where its sibling programs are.
// 0, or -1 with errno set.
int SelfProgramFolder(std::string* folder);

}  // namespace dos

#endif  // FAXGATE_DOS_HOST_DIRS_H_
