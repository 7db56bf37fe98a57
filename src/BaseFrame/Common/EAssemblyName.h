#pragma once
// The two framework code modules, by name.
namespace Tarvik {

struct EAssemblyName {
    static constexpr const char* HUD = "TarvikHUD-Runtime";
    static constexpr const char* BaseFrame = "TarvikBaseFrame-Runtime";
};

}  // namespace Tarvik
