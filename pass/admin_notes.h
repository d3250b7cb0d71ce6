// What a pass tells the administrator, and where the pass runs.
#ifndef FAXGATE_PASS_ADMIN_NOTES_H_
#define FAXGATE_PASS_ADMIN_NOTES_H_

#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace faxgate::pass {

// The service the passes work on and write their trace entries under.
inline constexpr const char kFaxService[] = "FAX";

// A job that failed on a fault of the disk, with the item number for %d.
inline constexpr const char kDiskFaultJob[] =
    "Disk fault while the job of item %d was made: it waits for a later pass, no attempt counted";

// The exit status of a pass that finds no FAX-class service.
inline constexpr int kExitNoFaxService = 255;

// Says something the administrator must know: a console line and a trace
// entry to the administrator with the same text.
void TellAdministrator(std::string_view text);

// "C:\KVS": the current drive and directory; empty when unreadable.
std::string CurrentGatewayRoot();

// The services of the FAX class. The failure's code is the pass's exit
// status: a setup store fault's, or kExitNoFaxService when there is none.
[[nodiscard]] Result ReadFaxServices(std::vector<std::string>* services);

// True when service is one of services, ignoring case.
bool IsPassService(const std::vector<std::string>& services, std::string_view service);

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_ADMIN_NOTES_H_
