// The gateway root our site tools must be started in.
#ifndef FAXGATE_TOOLS_SITE_ROOT_H_
#define FAXGATE_TOOLS_SITE_ROOT_H_

#include <string_view>

namespace faxgate::tools {

// True when the working directory looks like a gateway root: it holds
// SETUP\ or TRANSITLIST\. Otherwise says so on the standard error stream,
// naming the program, and returns false. (faxgate::CheckGatewayRoot, the
// passes' check, refuses only the drive root.)
bool CheckGatewayFolders(std::string_view program);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_SITE_ROOT_H_
