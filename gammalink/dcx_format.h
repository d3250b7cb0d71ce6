// Layout of a DCX file (several PCX pages in one file):
//   0   magic        4  987654321 (bytes B1 68 DE 3A)
//   4   offsets    4*n  file offset of each page, in page order
//   4+4n end mark    4  0
//   then the pages, each a whole PCX image running to the next page's
//   offset (the last one to the end of the file).
#ifndef FAXGATE_GAMMALINK_DCX_FORMAT_H_
#define FAXGATE_GAMMALINK_DCX_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace faxgate::gammalink {

inline constexpr uint32_t kDcxMagic = 987654321;
inline constexpr size_t kDcxEntrySize = 4;
// Page numbers have three digits in every page file name.
inline constexpr int kDcxMaxPages = 999;
// Copy buffer for the pages.
inline constexpr size_t kDcxCopyBlock = 10000;

// Size of the table of a DCX file of n pages: magic, offsets, end mark.
constexpr uint32_t DcxTableSize(uint32_t pages) { return kDcxEntrySize * (pages + 2); }

static_assert(kDcxMagic == 0x3ADE68B1);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_DCX_FORMAT_H_
