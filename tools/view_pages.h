// The pages of a fax file named by a host path, whatever kind it is: a DCX
// file, a PCX page, a CFAX page file, a CFAX file set named by its base
// name, or a fax TIFF (one or many pages). The kind comes from the file's
// content, never from its name.
#ifndef FAXGATE_TOOLS_VIEW_PAGES_H_
#define FAXGATE_TOOLS_VIEW_PAGES_H_

#include <string>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::tools {

enum class PageFileKind { kUnknown, kDcx, kPcx, kCfaxPage, kCfaxSet, kTiff };

// "DCX", "PCX", "CFAX page", "CFAX set", "TIFF", or "unknown".
const char* PageFileKindName(PageFileKind kind);

// What a host path holds; kCfaxSet when no such file exists but the set's
// first page file (.000 or .001) does; kUnknown when it is none of these or
// cannot be read.
PageFileKind DetectPageFile(const std::string& host_path);

// Reads every page. A damaged file gives an error naming it and what is
// wrong, never a blank page in the place of one that could not be read.
Result ReadPageFile(const std::string& host_path, std::vector<boards::FaxPage>* pages);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_VIEW_PAGES_H_
