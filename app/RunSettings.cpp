/*
 * Reads a key and value file and routes each entry by its key, the two cloud access keys to the
 * protected store and the others into AppSettings.
 */
#include "RunSettings.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/ConfigUtil.h"
#include "HUD/Common/Net/UploadSystem/CloudUploadSystem.h"
#include "platform/core/Debug.h"
#include "platform/storage/ProtectedStore.h"

namespace HubApp {

bool ApplyRunSettings(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hub: cannot read the settings file %s\n", file.c_str());
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    Tarvik::ConfigUtil::KVDictionary entries;
    try {
        // Parsing finishes before the first entry is stored, so a file that fails to parse changes
        // nothing.
        entries = Tarvik::ConfigUtil::ParseKVPair(text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hub: bad settings file %s: %s\n", file.c_str(), e.what());
        return false;
    }
    int settings = 0, secrets = 0;
    for (const auto& [key, value] : entries) {
        // Keys are compared exactly; a misspelt credential key would be treated as an ordinary
        // setting.
        if (key == CloudUploadSystem::kAccessKeyIDKey || key == CloudUploadSystem::kAccessKeySecretKey) {
            Engine::ProtectedStore::ForApplication()->SetString(key, value);
            ++secrets;
        } else {
            Tarvik::AppSettings::SetValue(key, value);
            ++settings;
        }
    }
    // The log line carries counts and the file name, no values: five entries with both access keys
    // give 3 settings and 2 credentials.
    Engine::Debug::Log("hub: " + std::to_string(settings) + " settings from " + file + ", " + std::to_string(secrets) +
                       " credentials into the protected store");
    return true;
}

}  // namespace HubApp
