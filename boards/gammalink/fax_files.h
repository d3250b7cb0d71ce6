// The board's page-file names: a fax's pages are files whose base names end
// in the page number, P001, P002, ...; a name ending in P001 stands for the
// whole fax.
#ifndef FAXGATE_BOARDS_GAMMALINK_FAX_FILES_H_
#define FAXGATE_BOARDS_GAMMALINK_FAX_FILES_H_

#include <string>
#include <string_view>
#include <vector>

namespace faxgate::boards::gamma {

// True when the base name (before the extension) ends in "P001", any case.
bool NamesFirstPage(std::string_view path);

// The path with the last three characters of its base name replaced by the
// page number in three digits; the extension stays.
std::string PageFileName(std::string_view path, int page);

// The files a name stands for: for a first page, it and the following
// pages up to the first that is missing; any other name stands for itself.
std::vector<std::string> WholeFax(std::string_view path);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_FAX_FILES_H_
