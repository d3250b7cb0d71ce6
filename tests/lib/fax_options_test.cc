#include "lib/fax_options.h"

#include <gtest/gtest.h>

#include <string>

namespace faxgate {
namespace {

struct OptionCase {
  std::string text;
  int font, mode, cover, priority;
};

TEST(ParseFaxOptionsTest, Letters) {
  const OptionCase cases[] = {
      {"", 0, 1, 1, 0},
      {"fp2", 0, 0, 2, 0},
      {"FP2", 0, 0, 2, 0},
      {"U", 0, 1, 1, 1},
      {"U7", 0, 1, 1, 7},
      {"u0", 0, 1, 1, 0},
      {"PX", 0, 1, 1, 0},   // P without a digit leaves the cover
      {"P", 0, 1, 1, 0},    // also at the very end
      {"C5", 1, 1, 1, 0},   // the digit after C is skipped
      {"P3P0", 0, 1, 0, 0},  // the later letter wins
      {"P0", 0, 1, 0, 0},
      {"U7U", 0, 1, 1, 1},
      {"9P", 0, 1, 1, 0},   // a digit that follows nothing
      {"cfu3p5", 1, 0, 5, 3},
      {" c , f ; p 4", 1, 0, 1, 0},  // P must be followed by the digit itself
      {"XYZ?!", 0, 1, 1, 0},
  };
  for (const OptionCase& c : cases) {
    FaxOptions options;
    options.font = 9;  // every field is set, whatever it held
    options.mode = 9;
    options.cover = 9;
    options.priority = 9;
    ParseFaxOptions(c.text, &options);
    EXPECT_EQ(options.font, c.font) << "'" << c.text << "'";
    EXPECT_EQ(options.mode, c.mode) << "'" << c.text << "'";
    EXPECT_EQ(options.cover, c.cover) << "'" << c.text << "'";
    EXPECT_EQ(options.priority, c.priority) << "'" << c.text << "'";
  }
}

TEST(ParseFaxOptionsTest, ReadsTheWholeOfALongText) {
  // Letters far beyond 81 characters still count: the list item's options
  // field holds up to 699.
  std::string text = std::string(650, '-') + "P4U2cF";
  FaxOptions options;
  ParseFaxOptions(text, &options);
  EXPECT_EQ(options.cover, 4);
  EXPECT_EQ(options.priority, 2);
  EXPECT_EQ(options.font, 1);
  EXPECT_EQ(options.mode, 0);
}

}  // namespace
}  // namespace faxgate
