// The pages of a queued job, read from the files its script named: a page
// list (one page file a line, its path the first word; a page 1 stands for
// its whole fax) or a single file. A page file is a fax TIFF, another image
// the page maker reads, or plain text that is typeset as the board's own
// text pages (standard resolution, 66 lines, "@/file@/" graphics placed).
#ifndef FAXGATE_BOARDS_GAMMALINK_JOB_PAGES_H_
#define FAXGATE_BOARDS_GAMMALINK_JOB_PAGES_H_

#include <string>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards::gamma {

// The board's text layout: a graphics reference is a DOS path of a file in
// the working directory (the gateway root) or its folders, except INCOMING,
// OUTTRAY and OUTGOING, which hold people's faxes; any other is refused,
// and with it the text.
TextLayout BoardTextLayout();

// The page files of a page list, in sending order. Error codes are board
// statuses: kGclFileNotFound when the list or a page is missing,
// kGclFileUnreadable when the list cannot be read, kGclNoPages when it
// names none.
Result ListPageFiles(const std::string& list_path, std::vector<std::string>* files);

// Reads one page file (a DOS path) into pages. kGclFileNotFound when it is
// missing, kGclFileUnreadable when it is no fax page, image or text the
// board can read.
Result ReadPageFile(const std::string& path, std::vector<FaxPage>* pages);

// Every page of a job: its page list when is_list, else the one file.
Result ReadJobPages(const std::string& source, bool is_list, std::vector<FaxPage>* pages);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_JOB_PAGES_H_
