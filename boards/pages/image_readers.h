// The page maker's readers of image files held in memory, one per kind.
// Each appends the file's pages to *pages only when the whole file was
// read; `name` names the file in messages; `unstated` is the resolution of
// an image that states none.
#ifndef FAXGATE_BOARDS_PAGES_IMAGE_READERS_H_
#define FAXGATE_BOARDS_PAGES_IMAGE_READERS_H_

#include <span>
#include <string_view>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards {

using Bytes = std::span<const unsigned char>;

Result ReadTiffBytes(Bytes bytes, std::string_view name, Resolution unstated,
                     std::vector<FaxPage>* pages);
Result ReadPcxBytes(Bytes bytes, std::string_view name, Resolution unstated,
                    std::vector<FaxPage>* pages);
Result ReadDcxBytes(Bytes bytes, std::string_view name, Resolution unstated,
                    std::vector<FaxPage>* pages);
Result ReadPngBytes(Bytes bytes, std::string_view name, Resolution unstated,
                    std::vector<FaxPage>* pages);
Result ReadNetpbmBytes(Bytes bytes, std::string_view name, Resolution unstated,
                       std::vector<FaxPage>* pages);
Result ReadCfaxBytes(Bytes bytes, std::string_view name, std::vector<FaxPage>* pages);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_PAGES_IMAGE_READERS_H_
