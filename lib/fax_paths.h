// DOS path handling of the CFAX programs: absolute paths for the board
// programs, and the name parts by which page files are numbered.
//
// Paths are DOS paths of any length; parts are split and merged with the DOS
// path splitter (dos/dospath.h), so a directory keeps its trailing backslash
// and an extension its dot.
#ifndef FAXGATE_LIB_FAX_PATHS_H_
#define FAXGATE_LIB_FAX_PATHS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace faxgate {

// The absolute form of a path: a path without a drive is on the current
// drive, and a relative directory is taken from the current directory of
// its drive ("OUT\A.TIF" in C:\GATE\WORK is "C:\GATE\WORK\OUT\A.TIF"). A
// lower-case drive letter is taken as its capital. No value for an empty
// path; no value and "MakeFullPath: <system error text>" on the standard
// error stream when the current directory (of the current drive or of the
// path's drive) cannot be read, or the path's drive has no root.
[[nodiscard]] std::optional<std::string> MakeFullPath(std::string_view path);

// Replaces the extension of *path in place. An extension that begins with a
// dot replaces the old one (the dot and up to 3 characters kept); one without
// a dot replaces the characters after the existing dot (up to 3). A path
// without an extension gets the new one with its dot.
void ChangeExtension(std::string* path, std::string_view extension);

// Removes the extension and its dot in place (dots in the directory part are
// not touched) and returns the new length of *path.
size_t StripExtension(std::string* path);

// The extension with its dot, or empty; returns the split flags.
int GetExtension(std::string_view path, std::string* extension);

// The name without directory and extension; returns the split flags.
int GetBaseName(std::string_view path, std::string* name);

}  // namespace faxgate

#endif  // FAXGATE_LIB_FAX_PATHS_H_
