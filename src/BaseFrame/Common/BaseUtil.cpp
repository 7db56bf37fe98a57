/*
 * Keeps a registry of code modules by name and, apart from that, supplies a device identifier. One
 * mutex guards the registry: functions ending in Locked expect the caller to hold it, and the
 * public ones take it themselves. The mutex is not recursive, so code already holding it must call
 * the Locked forms.
 */
#include "BaseFrame/Common/BaseUtil.h"

#include <cstdio>
#include <random>

#include "platform/core/Debug.h"
#include "platform/shell/NetworkInterfaces.h"
#include "platform/storage/PlayerPrefs.h"

namespace Tarvik {
namespace {

// The base module is present from the start. Map nodes stay put when others are inserted, so a
// returned module reference holds until ResetModules erases that entry.
std::map<std::string, CodeModule>& Modules() {
    static std::map<std::string, CodeModule> m = {{EAssemblyName::BaseFrame, {EAssemblyName::BaseFrame, {}}}};
    return m;
}

std::string NewGuidText() {
    std::random_device rd;
    // Two draws from the random device form the high and low halves of the 64-bit seed.
    std::mt19937_64 gen((static_cast<unsigned long long>(rd()) << 32) ^ rd());
    unsigned char b[16];
    for (int i = 0; i < 16; i += 8) {
        unsigned long long v = gen();
        for (int k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string out;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        std::snprintf(hex, sizeof hex, "%02x", b[i]);
        out += hex;
    }
    return out;
}

}  // namespace

std::mutex& BaseUtil::Mutex() {
    static std::mutex m;
    return m;
}

CodeModule& BaseUtil::LoadModuleLocked(const std::string& moduleName) {
    // Indexing creates the module if absent; loading it again keeps its registered types.
    CodeModule& m = Modules()[moduleName];
    m.name = moduleName;
    return m;
}

void BaseUtil::LoadModule(const std::string& moduleName) {
    std::lock_guard lock(Mutex());
    LoadModuleLocked(moduleName);
}

void BaseUtil::ResetModules() {
    std::lock_guard lock(Mutex());
    std::erase_if(Modules(), [](const auto& p) { return p.first != EAssemblyName::BaseFrame; });
}

const CodeModule& BaseUtil::GetAssemblyLocked(const std::string& assName) {
    auto it = Modules().find(assName);
    if (it == Modules().end()) throw std::runtime_error("code module not loaded: " + assName);
    return it->second;
}

const CodeModule& BaseUtil::GetAssembly(const std::string& assName) {
    std::lock_guard lock(Mutex());
    return GetAssemblyLocked(assName);
}

const CodeType* BaseUtil::GetHUDType(const std::string& typeName) {
    std::lock_guard lock(Mutex());
    const CodeModule& m = GetAssemblyLocked(EAssemblyName::HUD);
    auto t = m.types.find(typeName);
    return t == m.types.end() ? nullptr : &t->second;
}

std::string BaseUtil::GetMacAddress() {
    std::string mac;
    for (const auto& nic : Engine::NetworkInterfaces::GetAll())
        if (nic.up) {
            // The search ends at the first active interface even if its address is empty, which
            // then leads to the stored identifier.
            mac = nic.physicalAddress;
            break;
        }
    if (!mac.empty()) return mac;
    mac = Engine::PlayerPrefs::GetString(kFakeMacKey, "");
    if (mac.empty()) {
        mac = NewGuidText();
        Engine::PlayerPrefs::SetString(kFakeMacKey, mac);
    }
    Engine::Debug::Log("WindowsUtil Get Mac Empty, Use Fake MacAddress " + mac);
    return mac;
}

}  // namespace Tarvik
