/*
 * Defines the enumerations and converts them to and from text. C++ cannot list an enum's members,
 * so each enum has an EnumMembers specialisation holding a name and value table. EnumName,
 * EnumParse and EnumNames are templates that search or walk that table, and EnumParse falls back
 * to ParseInt32 for numeric text.
 */
#pragma once
// Build-setting enumerations; the settings and the preferences hold member names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvik {

// Values have gaps (2 to 4 name nothing), so a value is no index into the member list.
enum class EAppChannel : int { Google = 0, Official = 1, Apple = 5, HM = 6, Windows = 7, WebGL = 8 };
enum class EAppNation : int { EG = 0, SA = 1, US = 2, CN = 3, IQ = 4, MAR = 5, KWT = 6, BHR = 7, ARE = 8, QAT = 9, OMN = 10 };
enum class EAppLang : int { AR = 1, EN = 2, ZH = 3 };
enum class EQualitySetting : int { Low = 0, High = 1 };
enum class EDomain : int { Invalid = 0, StartUp = 1, Login = 2, Battle = 3, Loading = 4, Lobby = 5, Voice = 6 };

// Member names and values in value order.
template <class E> struct EnumMembers;

template <class E>
struct EnumMember {
    const char* name;
    E value;
};

// A member added to an enum must be added to its table too; otherwise EnumName returns null for it
// and EnumParse does not know its name.
template <> struct EnumMembers<EAppChannel> {
    static constexpr EnumMember<EAppChannel> list[] = {
        {"Google", EAppChannel::Google}, {"Official", EAppChannel::Official}, {"Apple", EAppChannel::Apple},
        {"HM", EAppChannel::HM},         {"Windows", EAppChannel::Windows},   {"WebGL", EAppChannel::WebGL}};
};
template <> struct EnumMembers<EAppNation> {
    static constexpr EnumMember<EAppNation> list[] = {
        {"EG", EAppNation::EG},   {"SA", EAppNation::SA},   {"US", EAppNation::US},   {"CN", EAppNation::CN},
        {"IQ", EAppNation::IQ},   {"MAR", EAppNation::MAR}, {"KWT", EAppNation::KWT}, {"BHR", EAppNation::BHR},
        {"ARE", EAppNation::ARE}, {"QAT", EAppNation::QAT}, {"OMN", EAppNation::OMN}};
};
template <> struct EnumMembers<EAppLang> {
    static constexpr EnumMember<EAppLang> list[] = {{"AR", EAppLang::AR}, {"EN", EAppLang::EN}, {"ZH", EAppLang::ZH}};
};
template <> struct EnumMembers<EQualitySetting> {
    static constexpr EnumMember<EQualitySetting> list[] = {{"Low", EQualitySetting::Low}, {"High", EQualitySetting::High}};
};
template <> struct EnumMembers<EDomain> {
    static constexpr EnumMember<EDomain> list[] = {
        {"Invalid", EDomain::Invalid}, {"StartUp", EDomain::StartUp}, {"Login", EDomain::Login},
        {"Battle", EDomain::Battle},   {"Loading", EDomain::Loading}, {"Lobby", EDomain::Lobby},
        {"Voice", EDomain::Voice}};
};

// Decimal integer text with an optional sign and surrounding white space.
bool ParseInt32(std::string_view text, int& out);
bool ParseInt64(std::string_view text, long long& out);

// Linear search by value; null when no member has it, which EnumParse uses as its test for a
// defined value.
template <class E>
const char* EnumName(E value) {
    for (const auto& m : EnumMembers<E>::list)
        if (m.value == value) return m.name;
    return nullptr;
}

// A member name in exact case, or a decimal text; `definedOnly` refuses numbers that name no member.
template <class E>
std::optional<E> EnumParse(std::string_view text, bool definedOnly) {
    for (const auto& m : EnumMembers<E>::list)
        if (text == m.name) return m.value;
    int n = 0;
    if (!ParseInt32(text, n)) return std::nullopt;
    // The enums have a fixed int type, so any parsed int can be held. For EAppChannel, "5" gives
    // Apple, while "2" is refused with definedOnly and otherwise returned as a value without a
    // name.
    E v = static_cast<E>(n);
    if (definedOnly && !EnumName(v)) return std::nullopt;
    return v;
}

// Names come out in table order, as copies the caller owns.
template <class E>
std::vector<std::string> EnumNames() {
    std::vector<std::string> out;
    for (const auto& m : EnumMembers<E>::list) out.emplace_back(m.name);
    return out;
}

}  // namespace Tarvik
