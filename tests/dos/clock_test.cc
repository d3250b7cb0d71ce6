/*
 * Checks the conversion between host time and local calendar fields, in both directions, and the
 * replaceable clock. Each test sets TZ itself, so the results do not depend on the host's zone. TZ
 * and the clock belong to the whole process, so the fixture resets both after each test, even one
 * that stopped early.
 */
#include "dos/clock.h"

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Central European rules written out, so that no zone database is needed.
constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    dos::SetClockForTest(nullptr);
    unsetenv("TZ");
  }
};

TEST_F(ClockTest, LocalTimeFollowsTz) {
  struct Case {
    const char* tz;
    std::time_t t;
    dos::LocalTime local;
  };
  // The last field is the weekday counted from Sunday as 0: 1 January 1970, a Thursday, gives 4.
  // In the last row 04:02:03 UTC on 1 January 2025 less five hours falls back into the old year.
  const Case cases[] = {
      {"UTC0", 0, {1970, 1, 1, 0, 0, 0, 4}},
      {"UTC0", 951782400, {2000, 2, 29, 0, 0, 0, 2}},
      {kCentralEurope, 1709290800, {2024, 3, 1, 12, 0, 0, 5}},   // winter: UTC+1
      {kCentralEurope, 1719655199, {2024, 6, 29, 11, 59, 59, 6}},  // summer: UTC+2
      {"EST5EDT,M3.2.0,M11.1.0", 1735704123, {2024, 12, 31, 23, 2, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.t));
    setenv("TZ", c.tz, 1);
    dos::LocalTime got = dos::ToLocalTime(c.t);
    EXPECT_EQ(got.year, c.local.year);
    EXPECT_EQ(got.month, c.local.month);
    EXPECT_EQ(got.day, c.local.day);
    EXPECT_EQ(got.hour, c.local.hour);
    EXPECT_EQ(got.minute, c.local.minute);
    EXPECT_EQ(got.second, c.local.second);
    EXPECT_EQ(got.weekday, c.local.weekday);
    EXPECT_EQ(dos::FromLocalTime(got), c.t);
  }
}

TEST_F(ClockTest, DayOverflowIsNormalisedAcrossDaylightSaving) {
  setenv("TZ", kCentralEurope, 1);
  // Summer time starts on 31 March 2024: that day has 23 hours.
  dos::LocalTime noon = {2024, 3, 30, 12, 0, 0};
  std::time_t before = dos::FromLocalTime(noon);
  noon.day += 1;
  // The zone rules must be applied to each date: noon CET to noon CEST is 82800 seconds, not
  // 86400.
  EXPECT_EQ(dos::FromLocalTime(noon) - before, 23 * 3600);
  noon.day = 32;  // 32 March is 1 April, still at noon
  dos::LocalTime april = dos::ToLocalTime(dos::FromLocalTime(noon));
  EXPECT_EQ(april.month, 4);
  EXPECT_EQ(april.day, 1);
  EXPECT_EQ(april.hour, 12);
}

TEST_F(ClockTest, FakeClock) {
  setenv("TZ", "UTC0", 1);
  // One day and 3661 seconds after the epoch is 2 January 1970, 01:01:01 in UTC.
  dos::SetClockForTest([] { return std::time_t{86400 + 3661}; });
  EXPECT_EQ(dos::Now(), 86400 + 3661);
  dos::LocalTime now = dos::CurrentLocalTime();
  EXPECT_EQ(now.day, 2);
  EXPECT_EQ(now.hour, 1);
  EXPECT_EQ(now.minute, 1);
  EXPECT_EQ(now.second, 1);
  dos::SetClockForTest(nullptr);
  EXPECT_GT(dos::Now(), 1700000000);  // the host's clock again
}

}  // namespace
