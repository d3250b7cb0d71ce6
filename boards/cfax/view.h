// CFAXVIEW.EXE: the board's viewer, for a person who wants to look at a
// page file set. "CFAXVIEW set [folder]" (DOS paths; the set named without
// extension or by any of its page files) writes the site tools' pictures
// of it: <name>-001.png, -002.png, ... one a page (standard pages with
// their rows doubled, so they look right on a screen) and <name>-sheet.png
// with all pages side by side, beside the set or in the folder given. The
// gateway only checks that the program is there.
#ifndef FAXGATE_BOARDS_CFAX_VIEW_H_
#define FAXGATE_BOARDS_CFAX_VIEW_H_

#include <span>

namespace faxgate::boards::cfax {

inline constexpr int kViewOk = 0;
inline constexpr int kViewFailed = 2;  // no page, a page that cannot be read, a picture not written
inline constexpr int kViewUsage = 8;

int ViewMain(std::span<char* const> args);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_VIEW_H_
