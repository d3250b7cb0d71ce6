// faxgate-web: the read-only status page of a site, served over HTTP.
#ifndef FAXGATE_TOOLS_WEB_TOOL_H_
#define FAXGATE_TOOLS_WEB_TOOL_H_

#include <string>

#include "tools/web_access.h"

namespace faxgate::tools {

struct WebOptions {
  ListenAddress listen;
  std::string token;  // empty: none required (loopback only)
};

// Serves the site of the working directory until the process ends. Only
// GET and HEAD are answered; every request is checked against the token.
// Returns 1 when the address cannot be bound.
int ServeStatusPage(const WebOptions& options);

// The whole program; its exit status: 0 after help, 1 failed, 2 bad usage.
int RunWebTool(int argc, char** argv);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_WEB_TOOL_H_
