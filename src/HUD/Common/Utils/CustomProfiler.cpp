/*
 * Keeps an exponentially smoothed frame rate and a periodic sample of the C heap, and draws both
 * as one formatted label. Start sizes the label from the screen; each Update then folds the latest
 * frame time into the rate and resamples the heap when the countdown runs out. OnGUI only formats
 * and draws what Update left in the fields, so drawing never changes the figures.
 */
#include "HUD/Common/Utils/CustomProfiler.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Application.h"
#include "platform/core/Time.h"

namespace Tarvik {
namespace {

// Grouped by thousands with `decimals` places, rounded half away from zero.
std::string Grouped(double v, int decimals) {
    char buf[64];
    // Rounding is done before printing because printf alone may round an exact tie to even: 2.5
    // with 0 decimals must give 3, not 2.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::round(std::fabs(v) * std::pow(10, decimals)) / std::pow(10, decimals));
    std::string digits(buf), frac;
    if (auto dot = digits.find('.'); dot != std::string::npos) {
        frac = digits.substr(dot);
        digits.resize(dot);
    }
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // at index 1 (6 left) and index 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    // The sign is dropped when the value rounds to zero, so -0.3 with 0 decimals prints 0 and not
    // -0.
    const bool negative = v < 0 && std::round(std::fabs(v) * std::pow(10, decimals)) != 0;
    return (negative ? "-" : "") + out + frac;
}

}  // namespace

std::string CustomProfiler::FormatPattern(const std::string& pattern, const double* values, int count) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            const size_t close = pattern.find('}', i);
            int index = -1, decimals = 0;
            char kind = 0;
            // A place that does not parse, or whose index or precision is out of range, fails here
            // and its brace is copied as plain text.
            if (close != std::string::npos &&
                std::sscanf(pattern.substr(i + 1, close - i - 1).c_str(), "%d:%c%d", &index, &kind, &decimals) == 3 &&
                kind == 'N' && index >= 0 && index < count && decimals >= 0 && decimals <= 15) {
                out += Grouped(values[index], decimals);
                i = close;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

void CustomProfiler::SetUpdateInterval(float interval) { mUpdateInterval = std::max(interval, 0.0001f); }

// The floor keeps the division by frame time finite on a zero delta, which caps the reported rate
// at about 10000.
float CustomProfiler::FrameTime() const { return std::max(Engine::Time::unscaledDeltaTime(), 0.0001f); }

float CustomProfiler::GetFPS() const { return 1.f / FrameTime(); }

void CustomProfiler::Start() {
    const int h = Engine::Screen::height() / 50;
    mRect = Engine::Rect(50, 0, static_cast<float>(Engine::Screen::width()), static_cast<float>(h));
    mStyle.fontSize = h;
    mStyle.alignment = Engine::TextAnchor::UpperLeft;
    mStyle.normal.textColor = Engine::Color(1, 1, 1, 1);
}

void CustomProfiler::Update() {
    const float dt = FrameTime();
    // Moves the rate a fraction of the way to the current one: from 0, at 60 fps and factor 0.01,
    // the first frame gives 0.6.
    mFps += mUpdateFactor * (1.f / dt - mFps);
    mCountDown -= dt;
    // The countdown starts at 0, so the first Update already takes a sample.
    if (mCountDown < 0) {
        mCountDown = mUpdateInterval;
        mHeapSize = static_cast<float>(static_cast<double>(mallinfo2().uordblks) / sMb);
        mMaxHeapSize = std::max(mMaxHeapSize, mHeapSize);
    }
}

std::string CustomProfiler::Readout() const {
    const double v[3] = {mFps, mHeapSize, mMaxHeapSize};
    return FormatPattern(mPattern, v, 3);
}

void CustomProfiler::OnGUI() { Engine::GUI::Label(mRect, Readout(), mStyle); }

}  // namespace Tarvik
