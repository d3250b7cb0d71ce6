/*
 * Filters, weakens and adds noise to 16-bit audio in place. The coefficients are worked out once,
 * but the filters' history and the noise generator's state run on from block to block, so a stream
 * must pass through one LinePath in order, and two directions need one each.
 */
#include "boards/line/line_model.h"

#include <cmath>

#include "boards/line/spandsp.h"

namespace faxgate::boards {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBandLow = 300;
constexpr double kBandHigh = 3400;

// Butterworth sections (the audio-EQ cookbook's, Q = 1/sqrt 2).
Biquad Section(double corner, bool high) {
  const double w = 2 * kPi * corner / kLineSampleRate;
  const double alpha = std::sin(w) / (2 * std::sqrt(0.5));
  const double c = std::cos(w);
  const double a0 = 1 + alpha;
  Biquad q;
  const double b1 = high ? -(1 + c) : (1 - c);
  q.b0 = static_cast<float>((high ? (1 + c) / 2 : (1 - c) / 2) / a0);
  q.b1 = static_cast<float>(b1 / a0);
  q.b2 = q.b0;
  q.a1 = static_cast<float>(-2 * c / a0);
  q.a2 = static_cast<float>((1 - alpha) / a0);
  return q;
}

}  // namespace

struct LinePath::Noise {
  awgn_state_t* state = nullptr;
  ~Noise() {
    if (state != nullptr) awgn_free(state);
  }
};

// The loss is in decibels of amplitude: 20 gives a gain of 0.1, and 0 leaves the level alone.
LinePath::LinePath(const LineImpairments& impairments)
    : high_pass_(Section(kBandLow, true)),
      low_pass_(Section(kBandHigh, false)),
      gain_(static_cast<float>(std::pow(10.0, -impairments.attenuation_db / 20))) {
  if (impairments.noise_dbm0 > kNoNoise) {
    noise_ = std::make_unique<Noise>();
    noise_->state = awgn_init_dbm0(nullptr, impairments.noise_seed, static_cast<float>(impairments.noise_dbm0));
  }
}

// Defined here because unique_ptr needs the complete Noise to delete it.
LinePath::~LinePath() = default;

void LinePath::Carry(std::span<int16_t> samples) {
  for (int16_t& s : samples) {
    float v = low_pass_.Step(high_pass_.Step(static_cast<float>(s))) * gain_;
    if (noise_ != nullptr) v += static_cast<float>(awgn(noise_->state));
    // Clamping comes first, as converting an out-of-range float to int16_t is undefined. The half
    // then rounds away from zero: -2.6 becomes -3.1 and is cut to -3.
    v = std::fmax(-32768.0f, std::fmin(32767.0f, v));
    s = static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
  }
}

}  // namespace faxgate::boards
