#pragma once
// The preference store: typed keys (int, float, string) in one JSON file in the persistent folder.
#include <string>

namespace Engine {

class PlayerPrefs {
public:
    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file atomically and durably (synced temp file, rename, synced folder); false when it could not,
    // leaving the previous file. Also done when the application quits.
    static bool Save();

    static constexpr const char* kFileName = "PlayerPrefs.json";
};

}  // namespace Engine
