// The readable text form of the setup files and their records.
//
//   # comment (a line whose first non-blank character is '#')
//   [admin]
//   administrator = GATEADMIN
//   incoming_fax_to = Both
//   printer_driver = HPLJ
//   watchdog_minutes = 40
//
//   [service]               one section per service record, in file order
//   name = FAX              at most 8 characters
//   type = FAX              EMS, FAX or TLX
//   class = 2               0, 1 or 2; only needed when it differs from the type's
//   fax_number = +41 1 234 56 78
//   max_attempts = 5
//   dial_prefix = 0
//   voice_number = +41 1 234 56 00
//   cover_top = TOP
//   cover_bottom = BOTTOM
//
// Keys and values are separated by '='; blanks around both are dropped. A
// value that needs its blanks or holds control characters is written in
// double quotes with the escapes \" \\ \n \r \t and \xHH. Every value is at
// most 79 characters, the room of an 80-byte field. Numbers are kept as
// typed, so printing a file and writing the text back gives the same bytes.
#ifndef FAXGATE_TOOLS_SETUP_TEXT_H_
#define FAXGATE_TOOLS_SETUP_TEXT_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/setup_format.h"

namespace faxgate::tools {

struct AdminSettings {
  std::string administrator;
  std::string incoming_fax_to;
  std::string printer_driver;
  std::string watchdog_minutes;
};

struct ServiceSettings {
  std::string name;
  std::string type;
  int service_class = 0;
  std::string fax_number;
  std::string max_attempts;
  std::string dial_prefix;
  std::string voice_number;
  std::string cover_top;
  std::string cover_bottom;
};

struct SetupConfig {
  AdminSettings admin;
  std::vector<ServiceSettings> services;
};

// Longest service name the gateway tells apart (a list item's service field).
inline constexpr size_t kMaxServiceName = 8;

// The class a type text stands for (ignoring case): 0 EMS, 1 TLX, 2 FAX;
// -1 for any other text.
[[nodiscard]] int ClassOfType(std::string_view type);

// Parses the text form. 0, or -1 with *error set to "line N: ...".
[[nodiscard]] int ParseSetupText(std::string_view text, SetupConfig* config, std::string* error);

// The text form of a configuration; ParseSetupText gives it back unchanged.
std::string FormatSetupText(const SetupConfig& config);

// Records, field by field; bytes the gateway does not interpret are zero.
using AdminRecord = std::array<unsigned char, kAdminRecordSize>;
using ServiceRecord = std::array<unsigned char, kServiceRecordSize>;
using SetupHeader = std::array<unsigned char, kSetupHeaderSize>;

AdminRecord EncodeAdminRecord(const AdminSettings& admin);
AdminSettings DecodeAdminRecord(const unsigned char* record);
ServiceRecord EncodeServiceRecord(const ServiceSettings& service);
ServiceSettings DecodeServiceRecord(const unsigned char* record);

// The header of the setup files this tool writes: a short banner, then zeros.
inline constexpr const char kSetupBanner[] =
    "\nThis is a binary file! Use faxgate-setup to display it.\n";
SetupHeader MakeSetupHeader();

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_SETUP_TEXT_H_
