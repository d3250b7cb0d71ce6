// String functions of the gateway programs.
//
// White space means blank, tab, line feed, vertical tab, form feed and
// carriage return. Characters above 127 are neither white space nor letters:
// they keep their case and are never trimmed.
#ifndef FAXGATE_LIB_STRUTIL_H_
#define FAXGATE_LIB_STRUTIL_H_

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace faxgate {

// 1 when the first strlen(prefix) characters of text equal prefix ignoring
// the case of a-z; a shorter text does not match; an empty prefix matches.
[[nodiscard]] int MatchPrefix(std::string_view text, std::string_view prefix);

// Fills all size bytes of dest with NUL, then copies at most size - 1
// characters of src, so the result is always terminated. Returns dest.
char* CopyBounded(char* dest, std::string_view src, size_t size);

// Removes every white-space character, in place.
void RemoveBlanks(char* text);
void RemoveBlanks(std::string* text);

// Removes leading and trailing white space, in place.
void TrimBlanks(char* text);
void TrimBlanks(std::string* text);

// True for the six white-space characters above.
[[nodiscard]] bool IsBlank(char c);

// printf into a string of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);

// ASCII-only case helpers (bytes above 127 are left alone).
char ToUpperAscii(char c);
std::string ToUpperAscii(std::string_view text);
[[nodiscard]] bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The comma-separated entries of an item's file list, empty ones left out.
std::vector<std::string> SplitFileList(std::string_view list);

}  // namespace faxgate

#endif  // FAXGATE_LIB_STRUTIL_H_
