// CFAXVIEW.EXE: the board's viewer, for a person who wants to look at a
// page file set. "CFAXVIEW set [folder]" writes page k of the set (named
// without extension, or by any of its page files) as the PNG <name>-<k>.PNG
// beside the set, or in the folder given; standard pages have their rows
// doubled so that they look right on a screen. The gateway only checks
// that the program is there.
#ifndef FAXGATE_BOARDS_CFAX_VIEW_H_
#define FAXGATE_BOARDS_CFAX_VIEW_H_

#include <span>

namespace faxgate::boards::cfax {

inline constexpr int kViewOk = 0;
inline constexpr int kViewBadSet = 2;      // no page, or a page that cannot be read
inline constexpr int kViewNotWritten = 5;  // a PNG could not be written
inline constexpr int kViewUsage = 8;

int ViewMain(std::span<char* const> args);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_VIEW_H_
