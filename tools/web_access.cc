/*
 * Decides who may read the status page: it takes the listen address apart, loads the access token
 * from its file and checks what a request offers against it. RequestAllowed is the gate for one
 * request; it gets the cookie through CookieValue and compares with TokensEqual, and an empty
 * token opens the page. ParseListenAddress and ReadTokenFile write their output only on success.
 */
#include "tools/web_access.h"

#include "dos/host_file.h"
#include "dos/syserror.h"

namespace faxgate::tools {

namespace {

// A token file is a line or two, never a large file.
constexpr size_t kTokenFileLimit = 4096;

// Five digits at most keep v within 99999, so the sum cannot overflow before the range check;
// signs and blanks are refused.
bool ParsePort(std::string_view digits, int* port) {
  if (digits.empty() || digits.size() > 5) return false;
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 65535) return false;
  *port = v;
  return true;
}

bool IsTokenChar(char c) { return c > ' ' && c < 127 && c != ';' && c != ',' && c != '"'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

Result ParseListenAddress(std::string_view text, ListenAddress* address) {
  const Result bad = Result::Error(
      2, "--listen wants ADDR:PORT or [IPV6ADDR]:PORT, not \"" + std::string(text) + "\"");
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return bad;
    // For "[::1]:8025" close is 4, so the host is the three characters ::1 and the port text
    // starts at index 6.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return bad;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return bad;  // a bare IPv6 address
  }
  if (host.empty() || !ParsePort(port, &address->port)) return bad;
  address->host = std::string(host);
  return Result::Ok();
}

bool IsLoopbackOnly(std::string_view host) { return host == "127.0.0.1" || host == "::1"; }

Result ReadTokenFile(const std::string& host_path, std::string* token) {
  std::string bytes;
  if (dos::ReadHostFile(host_path, kTokenFileLimit, &bytes) != 0) {
    // Taken before the message is built, so that no later call can change it.
    const int error = dos::LastError();
    return Result::Error(1, host_path + ": cannot read the token file: " + dos::ErrorText(error),
                         error);
  }
  std::string_view first(bytes);
  size_t end = first.find('\n');
  if (end != std::string_view::npos) first = first.substr(0, end);
  // Trim also drops a carriage return, so a file with CRLF line ends gives the same token.
  first = Trim(first);
  if (first.size() < kMinTokenLength)
    return Result::Error(1, host_path + ": the token on its first line must have at least " +
                                std::to_string(kMinTokenLength) + " characters");
  for (char c : first)
    if (!IsTokenChar(c))
      return Result::Error(1, host_path +
                                  ": the token may hold only printable characters without "
                                  "blanks, quotes, commas or semicolons");
  *token = std::string(first);
  return Result::Ok();
}

bool TokensEqual(std::string_view a, std::string_view b) {
  // Every byte of the longer text is looked at, whatever the texts hold.
  size_t n = a.size() > b.size() ? a.size() : b.size();
  // A missing byte counts as 0 below, so the length must count by itself: otherwise "ab" would
  // equal "ab" followed by a zero byte.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

std::string CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    size_t semi = header.find(';');
    std::string_view part = Trim(header.substr(0, semi));
    size_t eq = part.find('=');
    // The first cookie of that name wins, and only the first = splits, so a value may itself hold
    // more of them.
    if (eq != std::string_view::npos && Trim(part.substr(0, eq)) == name)
      return std::string(Trim(part.substr(eq + 1)));
    if (semi == std::string_view::npos) break;
    header.remove_prefix(semi + 1);
  }
  return "";
}

// The offers are tried without stopping at a match, so a stale cookie does not hide a right query
// token. An empty cookie or query is skipped.
bool RequestAllowed(const std::string& token, const OfferedToken& offered) {
  if (token.empty()) return true;
  bool allowed = false;
  constexpr std::string_view kBearer = "Bearer ";
  std::string_view auth(offered.authorization);
  if (auth.substr(0, kBearer.size()) == kBearer)
    allowed |= TokensEqual(Trim(auth.substr(kBearer.size())), token);
  std::string from_cookie = CookieValue(offered.cookie, kTokenCookie);
  if (!from_cookie.empty()) allowed |= TokensEqual(from_cookie, token);
  if (!offered.query.empty()) allowed |= TokensEqual(offered.query, token);
  return allowed;
}

}  // namespace faxgate::tools
