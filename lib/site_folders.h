// The site as a program finds it at start, before its work: so that a
// newly made site, or one that lost a folder, never costs a user's fax.
//
// CheckGatewayRoot, before the site lock: refuses a program started in the
// drive root instead of the gateway root (it would make stray folders
// there): the message says where to run it and the result's code
// (kExitNoSite) ends the program, having changed nothing.
//
// PrepareSite, right after the site lock is taken:
//  - makes each folder of the gateway root the program works in that is
//    missing, and says so;
//  - names each setup file the program reads that is missing, and how to
//    write it (the program's own flow then stays as it is).
// Every line goes to the standard error stream, after the program's name.
#ifndef FAXGATE_LIB_SITE_FOLDERS_H_
#define FAXGATE_LIB_SITE_FOLDERS_H_

#include <initializer_list>
#include <string_view>

#include "lib/result.h"

namespace faxgate {

// The folders the passes work in, and the print tools' queue.
inline constexpr std::initializer_list<const char*> kPassFolders = {
    "TRANSITLIST", "OUTGOING", "INCOMING", "OUTTRAY", "LOG"};
inline constexpr std::initializer_list<const char*> kPrintQueueFolders = {"OUTTRAY"};

// The setup files a program reads.
inline constexpr std::initializer_list<const char*> kAdminSetupFile = {"SETUP\\ADM.WDP"};
inline constexpr std::initializer_list<const char*> kAllSetupFiles = {"SETUP\\ADM.WDP",
                                                                      "SETUP\\SRV.WDP"};

[[nodiscard]] Result CheckGatewayRoot(std::string_view program);
void PrepareSite(std::string_view program, std::initializer_list<const char*> folders,
                 std::initializer_list<const char*> setup_files);

}  // namespace faxgate

#endif  // FAXGATE_LIB_SITE_FOLDERS_H_
