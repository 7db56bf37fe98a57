#pragma once
// The machine's network interfaces in the system's order (replaceable for tests).
#include <functional>
#include <string>
#include <vector>

namespace Engine {

struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;
    // Hardware address as upper-case hex digits without separators; empty when the interface has none.
    std::string physicalAddress;
};

class NetworkInterfaces {
public:
    static std::vector<NetworkInterfaceInfo> GetAll();
    // Replaces the system list (an empty function restores it).
    static void SetProvider(std::function<std::vector<NetworkInterfaceInfo>()> provider);
};

}  // namespace Engine
