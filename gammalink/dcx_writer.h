// Joining the pages of a received fax into one DCX file with the board's
// converter: fine TIFF, pre-PCX TIFF, PCX pages, then the DCX file.
#ifndef FAXGATE_GAMMALINK_DCX_WRITER_H_
#define FAXGATE_GAMMALINK_DCX_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "gammalink/pass_context.h"

namespace faxgate::gammalink {

// Most PCX pages one DCX file takes.
inline constexpr int kMaxDcxWriterPages = 51;
// Most pages a DCX attachment may have: page numbers have three digits in
// every page file name.
inline constexpr int kMaxDcxReaderPages = 999;
// The block DCX pages are copied in.
inline constexpr size_t kDcxCopyBlock = 10000;

// Turns the fax whose first inbound page is name (INCOMING\A002P001.DCX)
// into one DCX file of that name; *pages (when given) is the number of
// pages it holds. 0 on success; the failing converter's status or -1
// otherwise, and then the copied page 1 is as it was.
int MakeDcx(const PassContext& pass, std::string_view name, int* pages = nullptr);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_DCX_WRITER_H_
