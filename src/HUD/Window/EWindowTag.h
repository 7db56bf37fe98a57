#pragma once
#include <cstdint>

namespace Tarvik {

// Groups windows for HideWindowByTag; NotANormalWindow is never the manager's last window.
enum class EWindowTag : int32_t { None = 0, Voice = 1, VoiceGame = 2, NotANormalWindow = 3 };

}  // namespace Tarvik
