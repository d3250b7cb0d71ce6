/*
 * Gives the administrator messages on the console and in the trace log, names the gateway's
 * directory, and finds the fax services a pass works on.
 */
#include "pass/admin_notes.h"

#include "dos/drives.h"
#include "lib/console.h"
#include "lib/setup_format.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"
#include "lib/trace_log.h"

namespace faxgate::pass {

void TellAdministrator(std::string_view text) {
  ShowMessage(text);
  LogToAdmin(kFaxService, text);
}

std::string CurrentGatewayRoot() {
  int drive = dos::CurrentDrive();
  std::string dir;
  if (drive < 0 || !dos::CurrentDirectory(drive, &dir)) return std::string();
  std::string root(1, static_cast<char>('A' + drive));
  root += ':';
  // An empty dir gives just the drive, as "C:", without a backslash.
  if (!dir.empty()) root += "\\" + dir;
  return root;
}

Result ReadFaxServices(std::vector<std::string>* services) {
  services->clear();
  const int listed = ListServices(services, kClassFax);
  // Checked before listed, so that a setup store fault keeps its own code and is not reported as a
  // missing service.
  if (Result fault = SetupFault(); !fault) return fault;
  if (listed != 0) return Result::Error(kExitNoFaxService, "no FAX-class service");
  return Result::Ok();
}

bool IsPassService(const std::vector<std::string>& services, std::string_view service) {
  for (const std::string& s : services) {
    if (EqualsIgnoreCase(s, service)) return true;
  }
  return false;
}

}  // namespace faxgate::pass
