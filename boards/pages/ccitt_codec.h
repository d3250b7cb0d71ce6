// Fax coding of pages: T.4 one-dimensional (G3) and T.6 (G4), our own
// table-driven coders, for the fax TIFF and PDF writers.
//
// Rows are those of FaxPage: one bit a pixel, the leftmost in the top bit,
// 1 = black. The codes come out as a TIFF or PDF wants them: the first bit
// of the stream in the top bit of the first byte (fill order 1). A page
// is 1 to 65535 pixels wide (the writers check).
#ifndef FAXGATE_BOARDS_PAGES_CCITT_CODEC_H_
#define FAXGATE_BOARDS_PAGES_CCITT_CODEC_H_

#include <vector>

#include "boards/pages/fax_page.h"

namespace faxgate::boards {

// T.6 codes of the whole page, closed by the end-of-facsimile-block
// (two EOLs) and padded to a whole byte; appended to *out.
void EncodeG4(const FaxPage& page, std::vector<unsigned char>* out);

// Modified Huffman codes, each row led by an EOL that ends on a byte
// boundary (TIFF T4Options fill bits, no 2D rows); appended to *out.
void EncodeG3(const FaxPage& page, std::vector<unsigned char>* out);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_PAGES_CCITT_CODEC_H_
