// Whole-file operations: rename, atomic replace, delete, directories,
// existence, length and date-and-time stamps.
#ifndef FAXGATE_DOS_FILEOPS_H_
#define FAXGATE_DOS_FILEOPS_H_

#include <cstdint>
#include <ctime>
#include <string_view>

namespace dos {

// Renames a file; never replaces: fails with EEXIST when the target exists,
// as on DOS. Paths on two different drive letters are different devices and
// fail with EXDEV, as do names the host refuses to rename across devices.
// 0 or -1 with errno set.
int RenameFile(std::string_view from, std::string_view to);

// Replaces `to` as a whole by `from`: flushes `from` to the disk, renames it
// over `to` and flushes the directory, so that a crash leaves either the old
// or the new file, never neither. Both must be on the same drive. 0 or -1.
int ReplaceFile(std::string_view from, std::string_view to);

// Deletes a file (not a directory); 0 or -1 with errno set.
int DeleteFile(std::string_view path);

// Creates a directory (its name in upper case when new); 0 or -1.
int MakeDirectory(std::string_view path);

// Removes an empty directory; 0 or -1.
int RemoveDirectory(std::string_view path);

// True when the path names an existing file or directory.
bool PathExists(std::string_view path);

// True when the path names an existing directory.
bool IsDirectory(std::string_view path);

// Length of a file, -1 when it cannot be read.
int64_t FileLength(std::string_view path);

// Date and time stamp (the host's modification time) of a file or handle;
// -1 on failure.
int GetFileTime(std::string_view path, std::time_t* stamp);
int GetHandleTime(int handle, std::time_t* stamp);

// Sets the stamp of a file or handle; 0 or -1.
int SetFileTime(std::string_view path, std::time_t stamp);
int SetHandleTime(int handle, std::time_t stamp);

}  // namespace dos

#endif  // FAXGATE_DOS_FILEOPS_H_
