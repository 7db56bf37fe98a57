#pragma once
// Typed values over the preference store: booleans, arrays, vectors and rotations spread over suffixed keys.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace Tarvik {

class PlayerPrefsUtil {
public:
    static void SetBool(const std::string& key, bool value);
    static bool GetBool(const std::string& key);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key);
    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue);

    // Items first, then the count; items of an earlier, longer array stay in the store.
    static void SetIntArray(const std::string& key, const std::vector<int>& values);
    // A count of 0 gives one default element; a negative stored count throws std::length_error.
    static std::vector<int> GetIntArray(const std::string& key);
    static void SetFloatArray(const std::string& key, const std::vector<float>& values);
    static std::vector<float> GetFloatArray(const std::string& key);
    // Text items; a null element (nullopt) is the element default of an empty array.
    static void SetStringArray(const std::string& key, const std::vector<std::optional<std::string>>& values);
    static std::vector<std::optional<std::string>> GetStringArray(const std::string& key);

    static void SetVector2(const std::string& key, Engine::Vector2 value);
    static Engine::Vector2 GetVector2(const std::string& key);
    static void SetVector3(const std::string& key, Engine::Vector3 value);
    static Engine::Vector3 GetVector3(const std::string& key);
    static void SetQuaternion(const std::string& key, Engine::Quaternion value);
    static Engine::Quaternion GetQuaternion(const std::string& key);

    // The plain key only; family keys stay.
    static void DeleteKey(const std::string& key);
    // The whole store, every subsystem's keys included.
    static void DeleteAll();
};

}  // namespace Tarvik
