// The board's converters: switches, input file, output file.
//
// The kind of the input comes from the program and its switches, never from
// the file's name. An output whose base name ends in P001 gets page n as the
// same name with n in three digits in place of 001 (pages of an earlier
// conversion beyond the new last page are removed); any other output gets
// every page in one file. Pages are written as fax TIFF (G4, class F) unless
// a switch asks for PCX.
//
// FAXC (images):
//   input kind  -b1 PCX, -t1 TIFF, -e board fax file (the default), -r1
//               raster (netpbm) file, -n1 MacTiff, -d1 Halo (no reader:
//               refused). An input whose base name ends in P001 stands for
//               the whole fax: it and its P002, P003, ... files.
//   -b0         writes one-bit PCX pages instead of TIFF (an output not
//               ending in P001 then takes a one-page fax only)
//   -v1         every page fine: a standard page has each row doubled
//   -v0, -v2    each page keeps its resolution (a raster file has none of
//               its own: standard)
//   -y1, -y2, -f0, -s1   accepted; change nothing that is seen
// FAXW (code page 437 text):
//   -v1 fine, -v0 normal (standard) text pages
//   -i6 6 lines an inch (80 columns), -i8 8 lines an inch (96 columns)
//   -n66, -n88  lines a page; -n0 one page as long as the text (a strip
//               for cover graphics)
//   -x2, -x3, -e1, -c0, -f0, -t1, -b1   accepted; change nothing that is seen
// FAXPS (PostScript, by ghostscript): -q1 fine (the default), -q0
//   standard; -p0 accepted.
// FAXPCL -v1/-v0 -d0, FAXE, FAXA -l0 -r215, FAXV -l0 -r215 -s1 -wA: their
//   kinds (PCL, Epson, AutoCAD, HPGL) have no reader here; the input is
//   refused with a message naming the file and the kind.
//
// Exit status: 0 written; the page maker's code (1 missing input, 2 damaged
// input, 3 no reader for the kind, 4 no font, 5 output not written, 6
// ghostscript failed, 7 too large); 8 bad command line; 9 a PCX output
// that cannot hold the pages.
#ifndef FAXGATE_BOARDS_GAMMALINK_CONVERTERS_H_
#define FAXGATE_BOARDS_GAMMALINK_CONVERTERS_H_

#include <span>
#include <string>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards::gamma {

inline constexpr int kConvertUsage = 8;
inline constexpr int kConvertPcxOneFile = 9;

enum class Converter { kFaxc, kFaxw, kFaxpcl, kFaxps, kFaxe, kFaxa, kFaxv };

// Writes pages to the output as the converters do (TIFF or PCX, one file
// or one file a page); the output is a DOS path.
Result WriteConvertedPages(const std::string& output, std::span<const FaxPage> pages, bool pcx);

// Runs one converter with its arguments; the exit status.
int RunConverter(Converter converter, std::span<char* const> args);

int FaxcMain(std::span<char* const> args);
int FaxwMain(std::span<char* const> args);
int FaxpclMain(std::span<char* const> args);
int FaxpsMain(std::span<char* const> args);
int FaxeMain(std::span<char* const> args);
int FaxaMain(std::span<char* const> args);
int FaxvMain(std::span<char* const> args);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_CONVERTERS_H_
