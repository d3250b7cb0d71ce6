#include "lib/list_format.h"

#include <cstring>

namespace faxgate {

ListHeader MakeListHeader() {
  ListHeader header{};
  constexpr size_t kBannerLength = sizeof kListBanner - 1;
  static_assert(kBannerLength + 2 <= kListBannerWidth);
  std::memcpy(&header[kListBannerOffset], kListBanner, kBannerLength);
  // The end-of-file mark stops a DOS "type" of the list after the banner.
  header[kListBannerOffset + kBannerLength] = 0x1A;
  dos::EncodeU16(&header[kListFormatWordOffset], kListFormatWord);
  dos::EncodeText(&header[kListTitleOffset], kListTitleWidth, kListTitle);
  return header;
}

}  // namespace faxgate
