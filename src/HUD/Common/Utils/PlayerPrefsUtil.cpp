/*
 * Stores typed values as ints, floats and texts in PlayerPrefs, under the caller's key plus a type
 * suffix. An array takes one entry per item, and its count sits under the suffixed key itself.
 * Each getter rebuilds the names its setter wrote, so changing a suffix on either side, or on
 * both, cuts off values already stored. The suffixes also let one key hold a boolean, an array and
 * a vector side by side.
 */
#include "HUD/Common/Utils/PlayerPrefsUtil.h"

#include <cctype>
#include <stdexcept>

#include "BaseFrame/Common/Utf8Text.h"
#include "platform/storage/PlayerPrefs.h"

namespace Tarvik {
namespace {

using Engine::PlayerPrefs;

// Only `a` is folded, so `b` has to be in lower case.
bool EqualsNoCase(std::string_view a, const char* b) {
    size_t i = 0;
    // The cast is needed because tolower is undefined for negative char values.
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    // Both must end together, so neither "tru" nor "truex" equals "true".
    return i == a.size() && !b[i];
}

int ReadCount(const std::string& countKey) {
    int count = PlayerPrefs::GetInt(countKey);
    // A negative count cast to size_t would ask for an enormous array, so it is stopped before the
    // getters allocate.
    if (count < 0) throw std::length_error("negative array count under \"" + countKey + "\"");
    return count;
}

}  // namespace

void PlayerPrefsUtil::SetBool(const std::string& key, bool value) {
    PlayerPrefs::SetString(key + "Bool", value ? "True" : "False");
}

// Case and surrounding white space do not matter, but any other text, such as "1" or "yes", reads
// as false.
bool PlayerPrefsUtil::GetBool(const std::string& key) {
    return EqualsNoCase(Utf8Text::TrimWhiteSpace(PlayerPrefs::GetString(key + "Bool")), "true");
}

// The scalar accessors from here on use the key as it stands, without a suffix.
void PlayerPrefsUtil::SetString(const std::string& key, const std::string& value) { PlayerPrefs::SetString(key, value); }
std::string PlayerPrefsUtil::GetString(const std::string& key) { return PlayerPrefs::GetString(key); }
void PlayerPrefsUtil::SetFloat(const std::string& key, float value) { PlayerPrefs::SetFloat(key, value); }
float PlayerPrefsUtil::GetFloat(const std::string& key) { return PlayerPrefs::GetFloat(key); }
void PlayerPrefsUtil::SetInt(const std::string& key, int value) { PlayerPrefs::SetInt(key, value); }
int PlayerPrefsUtil::GetInt(const std::string& key) { return PlayerPrefs::GetInt(key); }
int PlayerPrefsUtil::GetInt(const std::string& key, int defaultValue) { return PlayerPrefs::GetInt(key, defaultValue); }

// Key "lv" with {7, 9} writes lvIntArray0 = 7, lvIntArray1 = 9 and lvIntArray = 2.
void PlayerPrefsUtil::SetIntArray(const std::string& key, const std::vector<int>& values) {
    const std::string k = key + "IntArray";
    for (size_t i = 0; i < values.size(); ++i) PlayerPrefs::SetInt(k + std::to_string(i), values[i]);
    // Written last, so a failure among the items does not leave a new count that promises items
    // not yet stored.
    PlayerPrefs::SetInt(k, static_cast<int>(values.size()));
}

std::vector<int> PlayerPrefsUtil::GetIntArray(const std::string& key) {
    const std::string k = key + "IntArray";
    int count = ReadCount(k);
    // An empty array and an array holding a single 0 therefore read back alike.
    if (count == 0) return {0};
    std::vector<int> out(static_cast<size_t>(count));
    // Reading stops at the count, so leftovers of a longer array are not picked up.
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = PlayerPrefs::GetInt(k + std::to_string(i));
    return out;
}

// Same layout as the int arrays; the separate suffix keeps the two apart under one key, and the
// count is still an int.
void PlayerPrefsUtil::SetFloatArray(const std::string& key, const std::vector<float>& values) {
    const std::string k = key + "FloatArray";
    for (size_t i = 0; i < values.size(); ++i) PlayerPrefs::SetFloat(k + std::to_string(i), values[i]);
    PlayerPrefs::SetInt(k, static_cast<int>(values.size()));
}

std::vector<float> PlayerPrefsUtil::GetFloatArray(const std::string& key) {
    const std::string k = key + "FloatArray";
    int count = ReadCount(k);
    if (count == 0) return {0.f};
    std::vector<float> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = PlayerPrefs::GetFloat(k + std::to_string(i));
    return out;
}

void PlayerPrefsUtil::SetStringArray(const std::string& key, const std::vector<std::optional<std::string>>& values) {
    const std::string k = key + "StringArray";
    // A null element is stored as a text, so it comes back as a text item and not as null.
    for (size_t i = 0; i < values.size(); ++i) PlayerPrefs::SetString(k + std::to_string(i), values[i].value_or(""));
    PlayerPrefs::SetInt(k, static_cast<int>(values.size()));
}

std::vector<std::optional<std::string>> PlayerPrefsUtil::GetStringArray(const std::string& key) {
    const std::string k = key + "StringArray";
    int count = ReadCount(k);
    // The only place where a null element is returned, so a caller can tell an empty array from
    // stored items.
    if (count == 0) return {std::nullopt};
    std::vector<std::optional<std::string>> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = PlayerPrefs::GetString(k + std::to_string(i));
    return out;
}

void PlayerPrefsUtil::SetVector2(const std::string& key, Engine::Vector2 v) {
    PlayerPrefs::SetFloat(key + "Vector2X", v.x);
    PlayerPrefs::SetFloat(key + "Vector2Y", v.y);
}

// Reads only the Vector2 entries; a Vector3 saved under the same key has its own and is not seen
// here.
Engine::Vector2 PlayerPrefsUtil::GetVector2(const std::string& key) {
    return {PlayerPrefs::GetFloat(key + "Vector2X"), PlayerPrefs::GetFloat(key + "Vector2Y")};
}

void PlayerPrefsUtil::SetVector3(const std::string& key, Engine::Vector3 v) {
    PlayerPrefs::SetFloat(key + "Vector3X", v.x);
    PlayerPrefs::SetFloat(key + "Vector3Y", v.y);
    PlayerPrefs::SetFloat(key + "Vector3Z", v.z);
}

Engine::Vector3 PlayerPrefsUtil::GetVector3(const std::string& key) {
    return {PlayerPrefs::GetFloat(key + "Vector3X"), PlayerPrefs::GetFloat(key + "Vector3Y"),
            PlayerPrefs::GetFloat(key + "Vector3Z")};
}

// The four components are stored as given, without normalising.
void PlayerPrefsUtil::SetQuaternion(const std::string& key, Engine::Quaternion q) {
    PlayerPrefs::SetFloat(key + "QuaternionX", q.x);
    PlayerPrefs::SetFloat(key + "QuaternionY", q.y);
    PlayerPrefs::SetFloat(key + "QuaternionZ", q.z);
    PlayerPrefs::SetFloat(key + "QuaternionW", q.w);
}

// The braces fill the quaternion by position, so the order x, y, z, w must stay.
Engine::Quaternion PlayerPrefsUtil::GetQuaternion(const std::string& key) {
    return {PlayerPrefs::GetFloat(key + "QuaternionX"), PlayerPrefs::GetFloat(key + "QuaternionY"),
            PlayerPrefs::GetFloat(key + "QuaternionZ"), PlayerPrefs::GetFloat(key + "QuaternionW")};
}

// To remove a suffixed value, pass its full name: the boolean "sound" goes with
// DeleteKey("soundBool").
void PlayerPrefsUtil::DeleteKey(const std::string& key) { PlayerPrefs::DeleteKey(key); }
void PlayerPrefsUtil::DeleteAll() { PlayerPrefs::DeleteAll(); }

}  // namespace Tarvik
