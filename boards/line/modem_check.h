// Getting a fax modem ready for a call, and looking at one: what a site
// runs to see that its modem answers and is a Class 1 fax modem.
#ifndef FAXGATE_BOARDS_LINE_MODEM_CHECK_H_
#define FAXGATE_BOARDS_LINE_MODEM_CHECK_H_

#include <string>

#include "boards/line/board_settings.h"
#include "boards/line/class1_modem.h"
#include "lib/result.h"

namespace faxgate::boards {

// Echo off, Class 1 (AT+FCLASS=1), and the fastest modem it offers for
// pages (from AT+FTM=?). An error says which step the modem refused.
Result PrepareFaxModem(Class1Modem* modem, ModemKind* fastest);

// Asks the modem on device ATI, AT+FCLASS=?, AT+FTM=? and AT+FRM=? and
// puts each question with its answer, one a line, into *text; the last line
// says whether the modem can serve as the fax line. An error when the
// device cannot be opened or does not answer AT.
Result CheckModem(const std::string& device, std::string* text);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_MODEM_CHECK_H_
