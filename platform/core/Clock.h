#pragma once
// Frame clocks: steady for the running client, manual for tests.
#include <chrono>

namespace Engine {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since an arbitrary origin; never decreases.
    virtual double Now() const = 0;
};

class SteadyClock final : public IClock {
public:
    SteadyClock() : mStart(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    }
private:
    std::chrono::steady_clock::time_point mStart;
};

class ManualClock final : public IClock {
public:
    double Now() const override { return mNow; }
    void Advance(double seconds) { if (seconds > 0) mNow += seconds; }
private:
    double mNow = 0;
};

}  // namespace Engine
