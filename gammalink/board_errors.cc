/*
 * Turns a board status number into one line of text by looking it up in a small table of code
 * groups that share a message.
 */
#include "gammalink/board_errors.h"

#include <initializer_list>

#include "lib/strutil.h"

namespace faxgate::gammalink {

namespace {

struct Reason {
  std::initializer_list<int> codes;
  const char* text;
};

const Reason kReasons[] = {
    {{3070, 3912, 3933, 3935, 3936}, "Error %d - No answer,busy or incorrect phone number"},
    {{3200, 3220}, "Error %d - Remote fax not Group III"},
    {{3204, 3205, 3213, 3914, 3915}, "Error %d - Consistently poor phone lines encountered"},
    {{3931}, "Error %d - Consistent busy tone detected at remote fax"},
    {{3932}, "Error %d - Telephone network congestion detected - try again later"},
    {{3940, 3941}, "Error %d - Remote fax disconnected"},
    {{3942}, "Error %d - Phone line in use by another device"},
};

constexpr const char kOtherReason[] = "Error %d - Contact your Communications Administrator for details";

}  // namespace

std::string BoardErrorText(int code) {
  const char* text = kOtherReason;
  // The fallback stands unless a group lists the code. Each text holds one %d, filled with the
  // code itself: 3220 gives "Error 3220 - Remote fax not Group III".
  for (const Reason& r : kReasons) {
    for (int c : r.codes) {
      if (c == code) text = r.text;
    }
  }
  return FormatText(text, code);
}

}  // namespace faxgate::gammalink
