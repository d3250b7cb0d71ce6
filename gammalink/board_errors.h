// The reasons given for the board's error codes.
#ifndef FAXGATE_GAMMALINK_BOARD_ERRORS_H_
#define FAXGATE_GAMMALINK_BOARD_ERRORS_H_

#include <string>

namespace faxgate::gammalink {

// "Error <code> - <reason>" for a board error code.
std::string BoardErrorText(int code);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_BOARD_ERRORS_H_
