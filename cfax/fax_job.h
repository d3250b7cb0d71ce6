// An outbound item's fax job: its attachments turned into one numbered set
// of CFAX page files OUTGOING\<n>.001, .002, ... (the cover page first when
// the item asks for one), and the send program started on it.
#ifndef FAXGATE_CFAX_FAX_JOB_H_
#define FAXGATE_CFAX_FAX_JOB_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "cfax/gateway_pass.h"
#include "lib/list_format.h"

namespace faxgate::cfax {

// A page that cannot be moved or copied into the job.
inline constexpr int kPageMoveFailed = -1;
// An attachment that cannot be used (one of the gateway's own files, or one
// that cannot be read): the job error of a file in a format the converter
// does not know, which rejects the item naming the file.
inline constexpr int kAttachmentUnusable = 4;
// A job that would send no page at all (no attachment pages, no cover).
inline constexpr int kNoPagesToSend = -2;

// The job number of a first attachment: the leading decimal digits of its
// name part (no directory, no extension), taken modulo 65536; 0 without
// digits.
uint16_t JobNumber(std::string_view attachment);

// "OUTGOING\<n>.<page>" with the page written in at least three digits.
std::string JobPageName(unsigned job, unsigned page);

// True for an attachment that already is a CFAX file set: its extension
// begins with ".0".
bool IsFileSet(std::string_view path);

// The converter's type switch for an attachment's extension ("/g" for any
// extension it does not know), and its resolution switch for a resolution
// mode (1 "/s", 0 "/f", anything else empty).
const char* TypeSwitch(std::string_view path);
const char* ResolutionSwitch(int mode);

// Builds the item's job. 0 with *pages the job's page count (cover included)
// and *job_name OUTGOING\<n>; or the job error, with *job_name the
// attachment being worked on (OUTGOING\<n>.001 for the cover page).
int PrepareFaxJob(const PassContext& pass, const ListItem& item, int* pages, std::string* job_name);

// Makes a CFAX file set of an attachment. 0 with *converted its first page;
// otherwise the converter's completion word (or -1) and *converted empty. A
// set (extension .0nn) is taken as it is; a DCX file is converted by
// FLIPSET, with fine pages where the DCX page has more than 150 lines per
// inch; anything else by CONVERT, and the attachment is back in its place
// afterwards.
int ConvertFile(std::string_view path, std::string* converted, int font, int mode);

// Moves the set's pages, from the source page on while they exist, to the
// destination page and those after it. The number moved, or -1 at the first
// page that cannot be moved.
int MoveConvFiles(std::string_view source, std::string_view destination);

// As MoveConvFiles, but copies: the set stays where it is.
int CopyConvFiles(std::string_view source, std::string_view destination);

// Sends the job with CFAXSEND and returns its completion word.
int SendFax(std::string_view job_name, const ListItem& item);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_FAX_JOB_H_
