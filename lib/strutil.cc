/*
 * Gives the other code its white-space, letter-case, list-splitting, bounded-copy and printf
 * helpers. Comparison folds both sides through the single-character ToUpperAscii, and MatchPrefix
 * relies on that comparison, so one case rule governs both. The two trims share TrimmedRange, and
 * FormatText passes its arguments on to FormatTextV. Nothing is remembered between calls. The
 * char* versions edit the caller's buffer and need a terminated string.
 */
#include "lib/strutil.h"

#include <cstdio>
#include <cstring>

#include "dos/dospath.h"

namespace faxgate {

namespace {

// The start and end of text without its leading and trailing white space.
void TrimmedRange(std::string_view text, size_t* start, size_t* end) {
  // The end is settled first and bounds the forward scan, so a text of nothing but blanks gives
  // the range 0 to 0.
  size_t len = text.size();
  while (len > 0 && IsBlank(text[len - 1])) --len;
  size_t first = 0;
  while (first < len && IsBlank(text[first])) ++first;
  *start = first;
  *end = len;
}

}  // namespace

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// a-z only, so bytes above 127 compare as they are whatever the host's
// locale says about them.
char ToUpperAscii(char c) { return dos::UpperAscii(c); }

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpperAscii(c);
  return upper;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitFileList(std::string_view list) {
  std::vector<std::string> entries;
  size_t start = 0;
  // With "A,,B", start goes 0, 2, 3 and then 5, past the size of 4: "A" is kept, the empty entry
  // at 2 skipped, "B" kept.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    if (comma > start) entries.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return entries;
}

int MatchPrefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return 0;
  return EqualsIgnoreCase(text.substr(0, prefix.size()), prefix) ? 1 : 0;
}

char* CopyBounded(char* dest, std::string_view src, size_t size) {
  if (size == 0) return dest;
  std::memset(dest, 0, size);
  // Size 0 has already returned, so size - 1 cannot wrap. A size of 8 takes at most 7 characters.
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dest, src.data(), n);
  return dest;
}

void RemoveBlanks(char* text) {
  // out never gets ahead of in, so no character is overwritten before it is read.
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (!IsBlank(*in)) *out++ = *in;
  }
  *out = '\0';
}

void RemoveBlanks(std::string* text) {
  std::erase_if(*text, IsBlank);
}

void TrimBlanks(char* text) {
  size_t start, end;
  TrimmedRange(text, &start, &end);
  // The source and target ranges can overlap, which memmove allows and memcpy does not.
  std::memmove(text, text + start, end - start);
  text[end - start] = '\0';
}

void TrimBlanks(std::string* text) {
  size_t start, end;
  TrimmedRange(*text, &start, &end);
  *text = text->substr(start, end - start);
}

std::string FormatTextV(const char* format, va_list args) {
  va_list copy;
  // Formatting uses up a va_list, so the first attempt works on a copy and args stays fresh for
  // the second.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the terminator: 255 characters still fit here, 256 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

}  // namespace faxgate
