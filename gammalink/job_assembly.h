// Turning a due outbound item into a fax job for the board: page files in
// OUTGOING\ for every attachment (and the optional trailing page), the page
// list the board's XLIST command reads, and, when asked, the cover page.
#ifndef FAXGATE_GAMMALINK_JOB_ASSEMBLY_H_
#define FAXGATE_GAMMALINK_JOB_ASSEMBLY_H_

#include <string>

#include "gammalink/pass_context.h"
#include "lib/list_format.h"

namespace faxgate::gammalink {

// The optional trailing page and the cover text, in the gateway root.
inline constexpr const char kTrailingPageFile[] = "EOM.";
inline constexpr const char kCoverTextFile[] = "COVER.DOC";

// The status of an attachment refused before any conversion: one of the
// gateway's own files (the transit lists, the setup store, the logs).
inline constexpr int kAttachmentRefused = -1;

// Converts the item's files and writes its page list, whose full path goes
// to *list_path (also on failure, for the clean-up). 0 when every file was
// converted (and the cover page made); otherwise the status of the
// conversion that failed, kNoFreeFaxNumber when all 999 page file numbers
// are held by jobs in OUTGOING\ (a passing shortage: the jobs the board
// finishes free them), or -1 when no page list or cover text could be had.
inline constexpr int kNoFreeFaxNumber = -2;
int AssembleFaxJob(const PassContext& pass, const ListItem& item, std::string* list_path);

// The sender's display name: the text between the first "(" and the next
// ")", at most 31 characters; the whole sender when that is shorter than 2.
std::string SenderDisplayName(const std::string& sender);

// "@/" written as "@ /", so that a text cannot open a graphics reference.
std::string DefuseGraphicsReferences(const std::string& text);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_JOB_ASSEMBLY_H_
