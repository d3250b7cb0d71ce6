// File operations of the gateway programs, with their own result codes.
//
// Paths are DOS paths, relative to the current directory unless absolute.
// None of these ends the program: each returns its result and the caller
// decides.
#ifndef FAXGATE_LIB_FILEUTIL_H_
#define FAXGATE_LIB_FILEUTIL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/stream.h"

namespace faxgate {

inline constexpr int kStreamCopyFailed = 30001;
inline constexpr int kFileCopyFailed = 30002;
inline constexpr int kMoveFailed = 30003;

// Copy buffer of the file operations.
inline constexpr size_t kCopyBlockSize = 2048;

// 1 when the path names an existing file or directory, 0 otherwise.
[[nodiscard]] int FileExists(std::string_view path);

// Free bytes of the current drive, in 64 bits (0 when it cannot be read).
[[nodiscard]] uint64_t DiskFreeBytes();

// Copies the rest of in to out in 2048-byte blocks; 0, or kStreamCopyFailed
// when a block is written short or either stream has its error flag set
// afterwards.
[[nodiscard]] int CopyStream(dos::Stream& in, dos::Stream& out);

// Copies a file in binary: creates or truncates the destination and gives it
// the source's date and time stamp. 0, or kFileCopyFailed when either file
// cannot be opened, a read fails or a block is written short (a partial
// destination then stays). A source and destination that are the same file
// fail before anything is truncated.
[[nodiscard]] int CopyFile(std::string_view from, std::string_view to);

// Renames; between drives (or where the host cannot rename across devices)
// copies and deletes the source. Never replaces a file already there. 0, or
// kMoveFailed when the destination exists, the rename fails for another
// reason, or the copy or the delete fails. The copy is flushed to the disk
// before the source is deleted. A failed copy leaves the source as it was
// and no partial destination.
[[nodiscard]] int MoveFile(std::string_view from, std::string_view to);

// Deletes every ordinary file matching the wildcard path and returns the
// number of files whose deletion failed. The caller's buffer is reused for
// the names: afterwards it holds the last name tried (drive and directory of
// the pattern and the found name); with no match it is unchanged.
int DeleteFiles(std::string* pattern);

// One more than the largest number among the names of DIR\*.msg (the part
// before the first dot, read as a decimal number; a name without leading
// digits counts as 0), 1 when there is none. Creates the directory first
// when it does not exist (a failure is ignored).
int NextMessageNumber(std::string_view dir);

}  // namespace faxgate

#endif  // FAXGATE_LIB_FILEUTIL_H_
