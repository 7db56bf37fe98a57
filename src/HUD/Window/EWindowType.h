#pragma once
// A window's layer and stack; higher values draw above lower ones. End has no layer.
#include <cstdint>

enum class EWindowType : int32_t {
    Lowest = 0,
    Bottom = 1,
    Low = 2,
    Normal = 3,
    High = 4,
    Above = 5,
    Top = 6,
    Topmost = 7,
    BlackScreen = 8,
    VersionUpdate = 9,
    End = 10,
};

// Types that own a layer (Lowest to VersionUpdate).
inline bool HasWindowLayer(EWindowType t) {
    return static_cast<int32_t>(t) >= 0 && static_cast<int32_t>(t) < static_cast<int32_t>(EWindowType::End);
}
