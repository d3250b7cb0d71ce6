// The per-message fax options: option letters that travel with every
// outgoing message and select cover page, resolution mode, font and priority.
#ifndef FAXGATE_LIB_FAX_OPTIONS_H_
#define FAXGATE_LIB_FAX_OPTIONS_H_

#include <cstdint>
#include <string_view>

namespace faxgate {

struct FaxOptions {
  uint8_t font = 0;      // C sets 1
  uint8_t mode = 1;      // resolution mode; F sets 0
  uint8_t cover = 1;     // P and a digit set the digit's value; P0 = no cover page
  uint8_t priority = 0;  // U sets 1; U and a digit set the digit's value
};

// Fills options from the option letters, ignoring case. Every field starts at
// its default; a later letter overrides an earlier one; letters without a
// meaning, and digits that follow no P or U, are skipped. The whole text is
// read, however long (the list item's field holds up to 699 characters).
void ParseFaxOptions(std::string_view text, FaxOptions* options);

}  // namespace faxgate

#endif  // FAXGATE_LIB_FAX_OPTIONS_H_
