// Who may read the status page: the address it listens on and the access
// token that guards it.
//
// Received faxes are private, so the page is open without a token only on
// the loopback addresses 127.0.0.1 and ::1; any other address needs a token
// that the administrator puts in a file. There is no built-in token, the
// token is compared in constant time, and it is never logged.
#ifndef FAXGATE_TOOLS_WEB_ACCESS_H_
#define FAXGATE_TOOLS_WEB_ACCESS_H_

#include <string>
#include <string_view>

#include "lib/result.h"

namespace faxgate::tools {

inline constexpr const char kDefaultListen[] = "127.0.0.1:8025";
// A token shorter than this is refused: it could be guessed.
inline constexpr size_t kMinTokenLength = 16;
// The cookie a browser keeps the token in after its first visit.
inline constexpr const char kTokenCookie[] = "faxgate_token";

struct ListenAddress {
  std::string host;  // "127.0.0.1", "::1", "0.0.0.0", ...
  int port = 0;
};

// "ADDR:PORT" or "[V6ADDR]:PORT"; the port 1 to 65535.
Result ParseListenAddress(std::string_view text, ListenAddress* address);

// True for the two addresses that need no token.
bool IsLoopbackOnly(std::string_view host);

// The token of a token file: its first line without surrounding blanks. The
// file must hold one of at least kMinTokenLength characters, printable ASCII
// without blanks (it travels in a cookie and a header).
Result ReadTokenFile(const std::string& host_path, std::string* token);

// Equal texts, in a time that does not depend on where they differ.
bool TokensEqual(std::string_view a, std::string_view b);

// What a request offers as its token: the "Authorization: Bearer" header,
// the cookie, or the "token" query parameter, first found first.
struct OfferedToken {
  std::string authorization;  // the whole Authorization header, or empty
  std::string cookie;         // the whole Cookie header, or empty
  std::string query;          // the token query parameter, or empty
};

// True when no token is required or one of the offered ones is the token.
bool RequestAllowed(const std::string& token, const OfferedToken& offered);

// The value of one cookie in a Cookie header, or empty.
std::string CookieValue(std::string_view header, std::string_view name);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_WEB_ACCESS_H_
