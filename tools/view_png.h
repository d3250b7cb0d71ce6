// Fax pages as grey pictures a person can look at: black ink on white,
// reduced to thumbnails and put side by side on a contact sheet. (A page
// at its own pixels is written by the page maker's PNG writer.)
//
// Every picture is at 196 lines per inch: a standard page (98 lines per
// inch) has each of its rows twice.
#ifndef FAXGATE_TOOLS_VIEW_PNG_H_
#define FAXGATE_TOOLS_VIEW_PNG_H_

#include <span>
#include <string>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::tools {

// A grey picture, 0 black to 255 white, rows top to bottom.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // height rows of width bytes

  unsigned char* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const unsigned char* row(int y) const {
    return pixels.data() + static_cast<size_t>(y) * width;
  }
};

// Rows of the page's picture: its height, doubled for a standard page.
int PictureRows(const boards::FaxPage& page);

// The page's picture shrunk by factor (1 or more) in both directions, each
// picture pixel the share of white in its factor x factor block.
GreyImage ReducePage(const boards::FaxPage& page, int factor);

// A grey picture as an 8-bit grey PNG.
Result EncodeGreyPng(const GreyImage& image, std::string* png);

// How far the contact sheet shrinks its pages and how many it puts side by
// side: a few pages large, many pages small.
struct SheetLayout {
  int factor = 4;
  int columns = 4;
};
SheetLayout ChooseSheetLayout(int pages);

// All pages side by side in rows on white, each framed, as a grey PNG.
Result EncodeContactSheet(std::span<const boards::FaxPage> pages, std::string* png);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_VIEW_PNG_H_
