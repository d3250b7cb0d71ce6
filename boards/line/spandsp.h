// spandsp's fax engine and noise generator, the parts we use of it (the
// packaged library lacks the line models its headers also declare).
#ifndef FAXGATE_BOARDS_LINE_SPANDSP_H_
#define FAXGATE_BOARDS_LINE_SPANDSP_H_

#include <spandsp.h>

#endif  // FAXGATE_BOARDS_LINE_SPANDSP_H_
