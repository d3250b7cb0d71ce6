// The setup store: read-only access to SETUP\ADM.WDP and SETUP\SRV.WDP.
//
// Getters copy into std::string outputs and return 0 when found, -1 when
// not (outputs untouched then). A fatal condition (a file shorter than its
// header, an admin file without a whole record) shows its fixed message on
// the standard error stream when it is met and is kept as the run's setup
// fault: from then on every getter answers as if the files were missing,
// and the program ends with the fault's code as its exit status. Programs
// meet the admin file first through LoadAdminSetup and the service file
// through their first ListServices, and end there when the fault is set.
#ifndef FAXGATE_LIB_SETUP_STORE_H_
#define FAXGATE_LIB_SETUP_STORE_H_

#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace faxgate {

// Fatal setup codes raised by the readers.
inline constexpr int kSetupCannotReadHeader = 1;
inline constexpr int kSetupCannotReadAdmin = 13;

// The message of a setup error code ("SETUPMGR" for codes outside the table).
const char* SetupErrorMessage(int code);

// Prints the code's message, a colon, a blank and the last system error text
// on the standard error stream; returns the failure with that code, which is
// the exit status of a program that meets it.
[[nodiscard]] Result SetupFailure(int code);

// Loads the admin record now (programs do it first of all): ok when it is
// loaded or when the admin file is missing (the getters try again then),
// else the fault.
[[nodiscard]] Result LoadAdminSetup();

// The first fatal condition met in this run; ok while there is none.
[[nodiscard]] Result SetupFault();

int GetAdministrator(std::string* out);
int GetIncomingFaxTo(std::string* out);
int GetPrinterDriver(std::string* out);

// The watchdog period, always usable: 5..10080 minutes, 40 by default.
[[nodiscard]] int GetWatchdogMinutes();

// The names (at most 8 characters each) of the services of a class (3: any),
// in file order, skipping empty names; at most kMaxServices of them.
inline constexpr size_t kMaxServices = 24;
[[nodiscard]] int ListServices(std::vector<std::string>* names, int service_class);

int GetServiceFaxNumber(std::string* out, std::string_view service);
// 1..20 or negative as stored; 5 for 0, text that is no number, or above 20;
// -1 when the service is not found.
[[nodiscard]] int GetServiceMaxAttempts(std::string_view service);
int GetDialPrefix(std::string* out);
int GetVoiceNumber(std::string* out);
int GetCoverPageFiles(std::string* top, std::string* bottom);

// Forgets the cached admin record and the fault (tests; a program loads it once).
void ResetSetupCacheForTest();

}  // namespace faxgate

#endif  // FAXGATE_LIB_SETUP_STORE_H_
