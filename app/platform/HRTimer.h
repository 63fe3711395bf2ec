#pragma once
// A millisecond clock for measuring durations, on the monotonic clock (it
// never jumps with changes of the wall-clock time).

namespace quorta::inline platform {

class THRTimer {
 public:
  THRTimer();

  // True on every platform we build for; kept so callers can ask as before.
  bool HasCounter() const { return true; }

  // Milliseconds since the start value (0 at construction: a fixed point in
  // the past), with sub-millisecond fraction.
  double ElapsedMs() const;

  // Makes the current moment the start value, so that ElapsedMs counts from 0.
  void Restart();

  // True when ElapsedMs() - startMs exceeds limitMs.
  bool Expired(double limitMs, double startMs) const;

 private:
  double startMs_ = 0;
};

}  // namespace quorta::platform
