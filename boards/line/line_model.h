// Our small model of one direction of a telephone line, applied to 8 kHz
// audio blocks: the voice band (a 300 Hz high-pass and a 3400 Hz low-pass,
// second-order each), a fixed loss and white noise added at the far end.
// The noise comes from spandsp's awgn generator with a fixed seed, so a
// noisy call is the same call every time.
#ifndef FAXGATE_BOARDS_LINE_LINE_MODEL_H_
#define FAXGATE_BOARDS_LINE_LINE_MODEL_H_

#include <cstdint>
#include <memory>
#include <span>

namespace faxgate::boards {

inline constexpr int kLineSampleRate = 8000;
inline constexpr double kNoNoise = -100;  // dBm0 at or below this: no noise

struct LineImpairments {
  double attenuation_db = 0;
  double noise_dbm0 = kNoNoise;
  int noise_seed = 1;
};

// A second-order filter section (direct form I).
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float Step(float x) {
    float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

class LinePath {
 public:
  explicit LinePath(const LineImpairments& impairments);
  ~LinePath();
  LinePath(const LinePath&) = delete;
  LinePath& operator=(const LinePath&) = delete;

  // Carries a block of samples from one end to the other, in place.
  void Carry(std::span<int16_t> samples);

 private:
  Biquad high_pass_;
  Biquad low_pass_;
  float gain_;
  struct Noise;
  std::unique_ptr<Noise> noise_;  // null on a quiet line
};

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_LINE_MODEL_H_
