// CFAX page file sets named by DOS paths, as the gateway names them: the
// page maker's readers and writers of sets reached through the site's
// drive table.
#ifndef FAXGATE_BOARDS_CFAX_PAGE_SET_H_
#define FAXGATE_BOARDS_CFAX_PAGE_SET_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards::cfax {

// The name of page k of a set: "<set>.%03u".
std::string PageFileName(std::string_view set, unsigned k);

// Reads the set's pages (<set>.001 and the following numbers up to the
// first missing one). No page, or a page file that cannot be read, is an
// error naming the file.
Result ReadPageSet(std::string_view set, std::vector<FaxPage>* pages);

// Writes the pages as <set>.001 onward, replacing files of those names.
// When a page fails, the pages already written are deleted again: the set
// is there whole or not at all.
Result WritePageSet(std::string_view set, std::span<const FaxPage> pages);

// Deletes <set>.<first> and the following numbers while they exist, so
// that a set written shorter than an older one ends where it should.
void DeletePagesFrom(std::string_view set, unsigned first);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_PAGE_SET_H_
