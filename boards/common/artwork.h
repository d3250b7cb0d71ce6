// Which files a text that came from outside may place on its pages.
#ifndef FAXGATE_BOARDS_COMMON_ARTWORK_H_
#define FAXGATE_BOARDS_COMMON_ARTWORK_H_

#include <string_view>

namespace faxgate::boards {

// True when path names a file of the gateway root (a DOS path, "." for the
// working directory) or of its folders, outside the folders that hold
// people's faxes (INCOMING, OUTTRAY, OUTGOING). The gateway's own graphics
// lie there; a mail user's text must not place received faxes or other
// senders' pages, or any other file of this PC, on its own fax.
bool IsGatewayArtwork(std::string_view path, std::string_view gateway_root);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_COMMON_ARTWORK_H_
