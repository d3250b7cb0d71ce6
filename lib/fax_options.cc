/*
 * Reads the option letters in one pass from left to right over a capitalised copy, looking one
 * character ahead for a digit.
 */
#include "lib/fax_options.h"

#include <string>

#include "lib/strutil.h"

namespace faxgate {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ParseFaxOptions(std::string_view text, FaxOptions* options) {
  const std::string upper = ToUpperAscii(text);
  *options = FaxOptions();
  for (size_t i = 0; i < upper.size(); ++i) {
    // The digit is not consumed; the next round skips it as a character without meaning. "P0U12"
    // gives cover 0 and priority 1, and the 2 is ignored.
    const bool digit_follows = i + 1 < upper.size() && IsDigit(upper[i + 1]);
    switch (upper[i]) {
      case 'P':
        if (digit_follows) options->cover = static_cast<uint8_t>(upper[i + 1] - '0');
        break;
      case 'C':
        options->font = 1;
        break;
      case 'F':
        options->mode = 0;
        break;
      case 'U':
        options->priority = 1;
        if (digit_follows) options->priority = static_cast<uint8_t>(upper[i + 1] - '0');
        break;
      default:
        break;
    }
  }
}

}  // namespace faxgate
