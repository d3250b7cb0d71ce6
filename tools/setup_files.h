// Reading and writing SETUP\ADM.WDP and SETUP\SRV.WDP as a whole.
#ifndef FAXGATE_TOOLS_SETUP_FILES_H_
#define FAXGATE_TOOLS_SETUP_FILES_H_

#include <string>

#include "tools/setup_text.h"

namespace faxgate::tools {

// Reads both setup files of the gateway root. 0, or -1 with *error set. A
// fragment after the last service record is skipped, as the gateway's
// readers skip it, and reported in *warning (empty otherwise).
[[nodiscard]] int ReadSetupFiles(SetupConfig* config, std::string* error, std::string* warning);

// Writes both setup files, creating SETUP\ when needed. Each file is written
// whole to a ".TMP" sibling first and then put in place of the old one, so
// no file is ever left half-written. 0, or -1 with *error set; when writing
// a ".TMP" file fails neither setup file has been changed.
[[nodiscard]] int WriteSetupFiles(const SetupConfig& config, std::string* error);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_SETUP_FILES_H_
