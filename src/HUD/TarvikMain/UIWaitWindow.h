#pragma once
// The blocking wait window: a percentage that climbs by one random step every 0.1 s up to 99, and 100 when hidden.
#include <cstdint>
#include <functional>
#include <string>

#include "HUD/TarvikMain/LuaBaseWindow.h"
#include "platform/core/Routine.h"

namespace Engine {
class RtlRichTextLabel;
}

namespace Tarvik::Main::Lua {

class UIWaitWindow : public LuaBaseWindow {
public:
    static constexpr int kStepMin = 10, kStepMax = 20;
    static constexpr float kStepSeconds = 0.1f;
    static constexpr float kMaxPercent = 99;

    Engine::Ref<Engine::RtlRichTextLabel> lablePercent;
    float mPercent = 0;
    Engine::Coroutine mCor;

    // Seeds a new random source for each show (replaceable for tests).
    static inline std::function<std::uint32_t()> sSeedSource;
    // The step a source seeded with `seed` draws.
    static int StepFromSeed(std::uint32_t seed);
    // "37%": the number in its shortest form, then "%".
    static std::string PercentText(float percent);

    void OnShow() override;
    void OnHide() override;
    const char* BaseTypeName() const override { return "LuaBaseWindow"; }

private:
    Engine::Routine PercentRoutine();
    void ShowPercent(float percent);
};

}  // namespace Tarvik::Main::Lua
