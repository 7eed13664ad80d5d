#pragma once

#include <chrono>

namespace viza {

// Where a frame's real duration comes from. The desktop reads the system clock; headless runs and
// tests use a simulated clock that steps by a fixed delta, so every run is the same.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds of real time since the previous call (the first call: since construction).
    virtual double tick() = 0;
};

class SystemClock : public Clock {
public:
    double tick() override;

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

class SimulatedClock : public Clock {
public:
    explicit SimulatedClock(double step = 1.0 / 60.0) : step_(step) {}
    double tick() override { return step_; }
    double step() const { return step_; }
    void set_step(double seconds) { step_ = seconds; }

private:
    double step_;
};

}  // namespace viza
