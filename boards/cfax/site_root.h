// The host folder of the site's drive root, where BOARD.CFG and the
// line's folders live: the root of the drive the program runs on.
#ifndef FAXGATE_BOARDS_CFAX_SITE_ROOT_H_
#define FAXGATE_BOARDS_CFAX_SITE_ROOT_H_

#include <string>

#include "dos/drives.h"

namespace faxgate::boards::cfax {

inline std::string SiteRoot() { return dos::DriveRoot(dos::CurrentDrive()); }

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_SITE_ROOT_H_
