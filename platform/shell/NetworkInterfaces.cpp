/*
 * Lists network interfaces from an installed provider or, without one, from the Linux system calls
 * and sysfs. The provider is shared behind a mutex and is looked up afresh on each query.
 */
#include "platform/shell/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <mutex>

namespace Engine {
namespace {

std::mutex gMutex;
std::function<std::vector<NetworkInterfaceInfo>()> gProvider;

// A file that cannot be read yields an empty string, which SystemList counts as down.
std::string OperState(const std::string& name) {
    std::ifstream in("/sys/class/net/" + name + "/operstate");
    std::string s;
    std::getline(in, s);
    return s;
}

std::vector<NetworkInterfaceInfo> SystemList() {
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface appears once per address, so an Ethernet card with an IPv4 address has
        // several entries. Keeping the link-layer one lists it once and supplies the hardware
        // address.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        NetworkInterfaceInfo info;
        info.name = a->ifa_name;
        std::string state = OperState(info.name);
        // Loopback and tunnels report "unknown" while running.
        info.up = state == "up" || (state == "unknown" && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // An all-zero address, as loopback has, or one of length zero leaves physicalAddress
        // empty.
        bool allZero = true;
        for (int i = 0; i < ll->sll_halen; ++i) allZero = allZero && ll->sll_addr[i] == 0;
        if (!allZero)
            for (int i = 0; i < ll->sll_halen; ++i) {
                char hex[3];
                // Two digits per byte, so 10 becomes "0A".
                std::snprintf(hex, sizeof hex, "%02X", ll->sll_addr[i]);
                info.physicalAddress += hex;
            }
        out.push_back(std::move(info));
    }
    freeifaddrs(list);
    return out;
}

}  // namespace

std::vector<NetworkInterfaceInfo> NetworkInterfaces::GetAll() {
    std::function<std::vector<NetworkInterfaceInfo>()> p;
    {
        // Copied out so that the provider runs unlocked and may itself call SetProvider.
        std::lock_guard lock(gMutex);
        p = gProvider;
    }
    return p ? p() : SystemList();
}

void NetworkInterfaces::SetProvider(std::function<std::vector<NetworkInterfaceInfo>()> provider) {
    std::lock_guard lock(gMutex);
    gProvider = std::move(provider);
}

}  // namespace Engine
