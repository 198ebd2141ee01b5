// Two programs timed in turns, the order swapped every round, so a machine
// that gets busier or quieter during a run weighs on both alike; the ratio
// is that of their total times over the same rounds.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

class Turns {
public:
    // Runs measured and yardstick once each (both return seconds, negative
    // on failure) and makes the measured time the iteration's; false when
    // either failed.
    template <class Measured, class Yardstick>
    bool Round(benchmark::State& state, Measured&& measured, Yardstick&& yardstick) {
        double tm, ty;
        if (rounds_ % 2 == 1) {
            tm = measured();
            ty = yardstick();
        } else {
            ty = yardstick();
            tm = measured();
        }
        if (tm < 0 || ty < 0) return false;
        measuredTotal_ += tm;
        yardstickTotal_ += ty;
        ++rounds_;
        state.SetIterationTime(tm);
        return true;
    }

    // Mean milliseconds of each as "<name>_ms", and their "ratio".
    void Report(benchmark::State& state, const std::string& measured, const std::string& yardstick) const {
        if (rounds_ == 0) return;
        state.counters[measured + "_ms"] = 1000 * measuredTotal_ / static_cast<double>(rounds_);
        state.counters[yardstick + "_ms"] = 1000 * yardstickTotal_ / static_cast<double>(rounds_);
        state.counters["ratio"] = measuredTotal_ / yardstickTotal_;
    }

    int64_t rounds() const { return rounds_; }

private:
    double measuredTotal_ = 0, yardstickTotal_ = 0;
    int64_t rounds_ = 0;
};
