// CONVERT.EXE: the board's converter. Started in \CFAX with the document
// (always \CFAX\TMP~FILE.$$$), a type switch and a resolution switch, it
// leaves the document's pages as the CFAX page file set beside it,
// \CFAX\TMP~FILE.001, .002, ...
//
// Type switches: /t text, /p PCX, /g any kind the page maker reads, told
// by the file's content; /h (Halo), /m (MSP) and /x (WSP) name kinds
// there is no reader for and are refused. The resolution switch sets the
// resolution of every page written: /f fine (text set at 196 lines an
// inch, each row of a standard image doubled); /s, or none, standard (text
// set at 98 lines an inch, each pair of rows of a fine image merged into
// one, black where either is, as a fax machine sends fine artwork at
// standard resolution). Images keep their pixels otherwise.
//
// Text is set 66 lines a page, 10 characters an inch, long lines wrapped;
// a "@/path@/" graphics reference names a DOS path, a relative one found in
// \CFAX or else in the gateway root \KVS.
// Its font is DejaVu Sans Mono, or the file FAXGATE_FONT names.
#ifndef FAXGATE_BOARDS_CFAX_CONVERT_H_
#define FAXGATE_BOARDS_CFAX_CONVERT_H_

#include <span>

#include "cfax/board_toolset.h"

namespace faxgate::boards::cfax {

// Exit statuses.
inline constexpr int kConvertOk = faxgate::cfax::kConvertOk;
inline constexpr int kConvertNoFont = faxgate::cfax::kConvertNoFonts;  // the text font is missing
inline constexpr int kConvertNoDocument = 2;  // the document is missing or unreadable
inline constexpr int kConvertRenderer = 3;    // ghostscript missing or failed
// Not a format it recognises, or a damaged file.
inline constexpr int kConvertBadFormat = faxgate::cfax::kConvertBadFormat;
inline constexpr int kConvertWriteFailed = 5;  // the page files could not be written
inline constexpr int kConvertTooLarge = 7;     // a page or document beyond the page maker's limits
inline constexpr int kConvertUsage = 8;        // not two or three arguments

int ConvertMain(std::span<char* const> args);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_CONVERT_H_
