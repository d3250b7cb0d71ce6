// Changing the current directory, as DOS chdir does.
#ifndef FAXGATE_DOS_CURDIR_H_
#define FAXGATE_DOS_CURDIR_H_

#include <string>
#include <string_view>

namespace dos {

// Makes the directory named by a DOS path the current one; 0, or -1 with
// errno set (ENOENT or ENOTDIR when there is no such directory).
int ChangeDirectory(std::string_view path);

// The absolute DOS form of the current directory ("C:\KVS", "C:\" at the
// root); false when the working directory lies outside every drive.
bool CurrentDosDirectory(std::string* path);

}  // namespace dos

#endif  // FAXGATE_DOS_CURDIR_H_
