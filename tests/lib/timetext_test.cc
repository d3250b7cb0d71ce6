/*
 * Checks the two ways a moment is turned into text: FormatNow, which reads the clock and writes in
 * a numbered style, and StandardTimeText, which takes the moment as an argument. The fixture
 * replaces the clock for the first and puts it back afterwards; the second needs no fixture.
 */
#include "lib/timetext.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/clock.h"
#include "tests/support/local_moment.h"

namespace faxgate {
namespace {

class TimeTextTest : public ::testing::Test {
 protected:
  void TearDown() override { dos::SetClockForTest(nullptr); }

  static void SetNow(int year, int month, int day, int hour, int minute, int second = 0) {
    // The moment is built from local fields and captured by value, so the clock stands still and
    // the expected texts hold in any time zone.
    std::time_t t = testing::LocalMoment(year, month, day, hour, minute, second);
    dos::SetClockForTest([t] { return t; });
  }
};

TEST_F(TimeTextTest, CoverStyle) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* expected;
  };
  // The day has no padding, hour and minute have two digits, and four spaces follow both the year
  // and the time. The twelve rows cover each month name once.
  const Case cases[] = {
      {1996, 3, 5, 14, 7, 0, "5 March 1996    14:07    "},
      {2024, 12, 31, 0, 5, 59, "31 December 2024    00:05    "},  // seconds are not shown
      {2001, 1, 1, 9, 0, 0, "1 January 2001    09:00    "},
      {2000, 2, 29, 23, 59, 0, "29 February 2000    23:59    "},
      {2010, 4, 10, 12, 0, 0, "10 April 2010    12:00    "},
      {2010, 5, 10, 12, 0, 0, "10 May 2010    12:00    "},
      {2010, 6, 10, 12, 0, 0, "10 June 2010    12:00    "},
      {2010, 7, 10, 12, 0, 0, "10 July 2010    12:00    "},
      {2010, 8, 10, 12, 0, 0, "10 August 2010    12:00    "},
      {2010, 9, 10, 12, 0, 0, "10 September 2010    12:00    "},
      {2010, 10, 10, 12, 0, 0, "10 October 2010    12:00    "},
      {2010, 11, 10, 12, 0, 0, "10 November 2010    12:00    "},
  };
  for (const Case& c : cases) {
    SetNow(c.year, c.month, c.day, c.hour, c.minute, c.second);
    // The old content must be replaced, not added to.
    std::string out = "old";
    EXPECT_EQ(FormatNow(&out, 0), 0);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(TimeTextTest, OtherStylesAreUnknown) {
  SetNow(1996, 3, 5, 14, 7);
  // An unknown style is no failure for the caller: the code is still 0 and only the text tells.
  for (int style : {1, 2, -1, 99}) {
    std::string out;
    EXPECT_EQ(FormatNow(&out, style), 0);
    EXPECT_EQ(out, "Unknown time format") << "style " << style;
  }
}

TEST(StandardTimeTextTest, DayIsPaddedAndEveryFieldHasItsWidth) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* expected;
  };
  // A one-digit day is padded with a space ("Mar  5") but the time fields with zeros ("04:07:09"),
  // which keeps the text at 24 characters. The weekday is not supplied and has to come from the
  // date.
  const Case cases[] = {
      {1993, 6, 30, 21, 49, 8, "Wed Jun 30 21:49:08 1993"},
      {1996, 3, 5, 4, 7, 9, "Tue Mar  5 04:07:09 1996"},
      {2000, 1, 2, 0, 0, 0, "Sun Jan  2 00:00:00 2000"},
      {2024, 12, 31, 23, 59, 59, "Tue Dec 31 23:59:59 2024"},
  };
  for (const Case& c : cases) {
    dos::LocalTime local;
    local.year = c.year;
    local.month = c.month;
    local.day = c.day;
    local.hour = c.hour;
    local.minute = c.minute;
    local.second = c.second;
    EXPECT_EQ(StandardTimeText(dos::FromLocalTime(local)), c.expected);
  }
}

}  // namespace
}  // namespace faxgate
