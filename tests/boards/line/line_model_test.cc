/*
 * Judges the line model by its output: a sine goes through a LinePath in blocks, and the RMS of
 * the result shows loss, filtering or noise. One test compares levels at several frequencies, the
 * other feeds silence and compares samples. Each measurement builds a new LinePath, so no filter
 * or noise state carries over.
 */
#include "boards/line/line_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace faxgate::boards {
namespace {

// The RMS of a tone after a second of it went through the line (the first
// 100 ms, while the filters settle, not counted).
double ToneThrough(const LineImpairments& impairments, double hz, std::vector<int16_t>* out = nullptr) {
  LinePath path(impairments);
  std::vector<int16_t> samples(kLineSampleRate);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * 3.14159265358979 * hz * i / kLineSampleRate)));
  }
  // The sample rate must be a multiple of 160, or the last subspan would reach past the end of the
  // samples.
  for (size_t at = 0; at < samples.size(); at += 160) path.Carry(std::span<int16_t>(samples).subspan(at, 160));
  double sum = 0;
  for (size_t i = kLineSampleRate / 10; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  if (out != nullptr) *out = samples;
  return std::sqrt(sum / (samples.size() - kLineSampleRate / 10));
}

TEST(LineModelTest, TheVoiceBandPassesWithItsLossAndTheRestIsCut) {
  // A sine's RMS is its peak over the root of 2, here about 7071. A loss of 20 dB leaves
  // 10^(-20/20) = 0.1 of it, and 6 dB leaves about 0.5.
  const double full = 10000 / std::sqrt(2.0);
  EXPECT_NEAR(ToneThrough({}, 1800, nullptr) / full, 1.0, 0.05);
  EXPECT_NEAR(ToneThrough({20, kNoNoise, 1}, 1800) / full, 0.1, 0.01);
  EXPECT_NEAR(ToneThrough({6, kNoNoise, 1}, 1000) / full, 0.5, 0.03);
  EXPECT_LT(ToneThrough({}, 60) / full, 0.05);
  EXPECT_LT(ToneThrough({}, 3950) / full, 0.1);
}

TEST(LineModelTest, NoiseIsTheSameForTheSameSeed) {
  std::vector<int16_t> a, b, c, quiet;
  // At 0 Hz the input is all zeros, so this RMS is the noise alone.
  const double silent = ToneThrough({0, -55, 7}, 0, &a);
  ToneThrough({0, -55, 7}, 0, &b);
  ToneThrough({0, -55, 8}, 0, &c);
  ToneThrough({}, 0, &quiet);
  EXPECT_GT(silent, 1.0);
  EXPECT_LT(silent, 100.0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(quiet, std::vector<int16_t>(quiet.size(), 0));
}

}  // namespace
}  // namespace faxgate::boards
