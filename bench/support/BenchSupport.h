#pragma once
// Fixture pieces the benchmark programs share.
#include <benchmark/benchmark.h>

#include <chrono>

namespace BenchSupport {

// Heap allocations (operator new) made so far; counted in programs built with bench/support/CountingNew.cpp.
long long Allocations();

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Two phases timed in turn each iteration: their sums, reported per iteration in ms with the second's ratio to
// the first.
struct PairTimes {
    double first = 0, second = 0;
    void Report(benchmark::State& state, const char* firstName, const char* secondName) const {
        const double n = static_cast<double>(state.iterations());
        state.counters[firstName] = first / n * 1000;
        state.counters[secondName] = second / n * 1000;
        state.counters["ratio"] = first > 0 ? second / first : 0;
    }
};

// GL (programs built with bench/support/GLSupport.cpp):
// 1920x1080, the screen bound, painted with 24 coloured blocks (a frame with some structure, as a UI screen has).
void PaintStructuredScreen();
// A linked program of the two shader sources.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace BenchSupport
