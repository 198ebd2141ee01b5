// Two programs timed in turns, the order swapped every round, so a machine
// that gets busier or quieter during a run weighs on both alike. Each is
// reported by the median of its rounds and the ratio is that of the two
// medians: on a shared machine a round now and then takes many times as
// long, and a mean would follow it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
        measured_.push_back(tm);
        yardstick_.push_back(ty);
        ++rounds_;
        state.SetIterationTime(tm);
        return true;
    }

    // Median milliseconds of each as "<name>_ms", and their "ratio".
    void Report(benchmark::State& state, const std::string& measured, const std::string& yardstick) const {
        if (rounds_ == 0) return;
        double tm = Median(measured_), ty = Median(yardstick_);
        state.counters[measured + "_ms"] = 1000 * tm;
        state.counters[yardstick + "_ms"] = 1000 * ty;
        state.counters["ratio"] = tm / ty;
    }

    int64_t rounds() const { return rounds_; }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::vector<double> measured_, yardstick_;
    int64_t rounds_ = 0;
};
