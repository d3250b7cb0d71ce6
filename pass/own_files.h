// The gateway's own files, which no message may send out: the transit
// lists, the setup store and the logs under the gateway root.
#ifndef FAXGATE_PASS_OWN_FILES_H_
#define FAXGATE_PASS_OWN_FILES_H_

#include <string_view>

namespace faxgate::pass {

// True when an attachment's path (taken from the current directory, the
// gateway root) names a file in the root's TRANSITLIST\, SETUP\ or LOG\.
bool IsGatewayOwnFile(std::string_view path);

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_OWN_FILES_H_
