// Who may read the status page: the listen address, the token file, and
// the checks every request passes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_site.h"
#include "tools/web_access.h"

namespace {

using faxgate::testing::TempSite;
using faxgate::tools::ListenAddress;
using faxgate::tools::OfferedToken;

TEST(WebAccessTest, ListenAddresses) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"127.0.0.1:8025", true, "127.0.0.1", 8025}, {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"[::1]:8025", true, "::1", 8025},           {"[::]:1", true, "::", 1},
      {"127.0.0.2:65535", true, "127.0.0.2", 65535},
      {"127.0.0.1", false, "", 0},                 {"127.0.0.1:", false, "", 0},
      {":8025", false, "", 0},                     {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},           {"127.0.0.1:80a", false, "", 0},
      {"::1:8025", false, "", 0},                  {"[::1]8025", false, "", 0},
  };
  for (const Case& c : cases) {
    ListenAddress a;
    faxgate::Result r = faxgate::tools::ParseListenAddress(c.text, &a);
    EXPECT_EQ(r.ok(), c.ok) << c.text;
    if (c.ok && r.ok()) {
      EXPECT_EQ(a.host, c.host) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
    }
  }
}

TEST(WebAccessTest, OnlyTheTwoLoopbackAddressesGoWithoutAToken) {
  EXPECT_TRUE(faxgate::tools::IsLoopbackOnly("127.0.0.1"));
  EXPECT_TRUE(faxgate::tools::IsLoopbackOnly("::1"));
  for (const char* host : {"127.0.0.2", "0.0.0.0", "::", "localhost", "192.168.1.5", ""})
    EXPECT_FALSE(faxgate::tools::IsLoopbackOnly(host)) << host;
}

TEST(WebAccessTest, TokensCompareWholly) {
  using faxgate::tools::TokensEqual;
  EXPECT_TRUE(TokensEqual("correct-horse-battery", "correct-horse-battery"));
  EXPECT_FALSE(TokensEqual("correct-horse-battery", "correct-horse-batterx"));
  EXPECT_FALSE(TokensEqual("correct-horse-battery", "correct-horse-batter"));
  EXPECT_FALSE(TokensEqual("correct-horse-batter", "correct-horse-battery"));
  EXPECT_FALSE(TokensEqual("", "x"));
  // A NUL byte does not end the comparison.
  EXPECT_FALSE(TokensEqual(std::string("abc\0def", 7), std::string("abc\0xyz", 7)));
}

TEST(WebAccessTest, ARequestPassesWithTheTokenInAnyOfItsThreePlaces) {
  const std::string token = "s3cret-token-0123456789";
  struct Case {
    OfferedToken offered;
    bool allowed;
  } cases[] = {
      {{"Bearer " + token, "", ""}, true},
      {{"", "a=b; faxgate_token=" + token + "; c=d", ""}, true},
      {{"", "", token}, true},
      {{"", "", ""}, false},
      {{"Basic " + token, "", ""}, false},
      {{"Bearer " + token + "x", "", ""}, false},
      {{"", "faxgate_tokenx=" + token, ""}, false},
      {{"", "other=" + token, ""}, false},
      {{"", "", token.substr(0, 10)}, false},
      // A wrong token in one place does not spoil a right one in another.
      {{"Bearer wrong", "", token}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(faxgate::tools::RequestAllowed(token, c.offered), c.allowed)
        << c.offered.authorization << " | " << c.offered.cookie << " | " << c.offered.query;
  }
  // Without a token every request passes (a loopback server).
  EXPECT_TRUE(faxgate::tools::RequestAllowed("", OfferedToken{}));
}

TEST(WebAccessTest, TokenFiles) {
  TempSite site;
  struct Case {
    const char* bytes;
    bool ok;
    const char* token;
  } cases[] = {
      {"0123456789abcdef\n", true, "0123456789abcdef"},
      {"  0123456789abcdefXYZ \r\nsecond line\n", true, "0123456789abcdefXYZ"},
      {"0123456789abcde\n", false, ""},  // 15 characters
      {"", false, ""},
      {"\n0123456789abcdef\n", false, ""},  // the first line is empty
      {"0123456789 abcdef\n", false, ""},   // a blank inside
      {"0123456789;abcdef\n", false, ""},   // would end a cookie
  };
  for (const Case& c : cases) {
    site.WriteFile("token.txt", c.bytes);
    std::string token;
    faxgate::Result r = faxgate::tools::ReadTokenFile(site.Host("token.txt"), &token);
    EXPECT_EQ(r.ok(), c.ok) << c.bytes;
    if (c.ok) {
      EXPECT_EQ(token, c.token);
    }
    // The error names the file, never the token.
    if (!r.ok()) {
      EXPECT_NE(r.what().find("token.txt"), std::string::npos) << r.what();
      EXPECT_EQ(r.what().find("0123456789"), std::string::npos) << r.what();
    }
  }
  std::string token;
  EXPECT_FALSE(faxgate::tools::ReadTokenFile(site.Host("missing.txt"), &token).ok());
}

}  // namespace
