/*
 * Holds the texts of the current language in one dictionary and answers lookups from it. The
 * constructor fills it with a few built-in strings, so boot screens have text before any package
 * is loaded. Init reads the language list, picks the cached language and loads its package;
 * ChangeLan does the same for another id and then notifies listeners. Both go through
 * LoadLanConfig, which prepares the package, collects its tables in a new dictionary and swaps
 * that in at the end.
 */
#include "BaseFrame/Localization/Localization.h"

#include <charconv>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/ConfigUtil.h"
#include "BaseFrame/Localization/FileSystemLanContent.h"
#include "platform/core/Debug.h"
#include "platform/storage/PlayerPrefs.h"

namespace Tarvik {
namespace {

std::unique_ptr<Localization> sInstance;
// Kept outside the instance, so Reset discards the language state but not the content source.
std::shared_ptr<ILanContentSource> sSource;

struct BootString {
    const char* key;
    const char* english;
    const char* arabic;
};

// These entries last until the first successful LoadLanConfig, which replaces the whole
// dictionary; after that a key here resolves only if the loaded tables have it too.
const BootString kBootStrings[] = {
    {"正在加载中", "Loading...", "جار تحميل اللعبة"},
    {"Loading_tip_g_1",
     "Collecting phone credit coupons can be exchanged for Vodafone, Orange, and Etisalat phone credit.",
     "جمع القسائم وأستبدلها بشحن رصيد من فوادفون، اورانج، أتصالات"},
    {"Loading_tip_g_2", "Log in daily to receive phone credit coupons; remember to claim it every day!",
     "سجل دخول يومياً وأحصل على قسائم استبدال، تذكر استلامها يومياً!"},
    {"Loading_tip_o_1",
     "The account created from games downloaded on Google Play will not be lost; you can log in to the game directly!",
     "الحسابات التى تم تحميلها وتسجيلها من خلال متجر جوجل بلاي لن تضيع، سجل دخول للعبة مباشرة"},
    {"Loading_tip_o_2", "Official apk allows you to claim free gold coins an extra time every day!",
     "يمكن إستلام مرة ذهب إضافية مجانية يومياً بنسخة الموقع الرسمي!"},
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text would match at every position and the loop would never end.
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Skips the inserted text, so a replacement that contains the searched text is not
        // expanded again.
        pos += to.size();
    }
}

// Length of the UTF-8 sequence starting at s[i]; a malformed byte counts alone.
size_t CodePointLength(std::string_view s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE4 shifted right by 4 is 0xE, so 3 bytes. A
    // stray continuation byte matches no pattern and counts as 1.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text is taken byte by byte, so substr never runs short.
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

// The order matters: when two tables share a key, the later one wins.
const std::vector<std::string>& Localization::StringTables() {
    static const std::vector<std::string> tables{"Configs/LanConfigString", "Configs/LanConfigStringProp",
                                                 "Configs/LanConfigStringMail", "Configs/LanConfigStringGame",
                                                 "Configs/LanConfigStringInterface"};
    return tables;
}

// Created on first use. A reference obtained here dangles after Reset, so callers should fetch it
// anew.
Localization& Localization::Get() {
    if (!sInstance) sInstance.reset(new Localization());
    return *sInstance;
}

void Localization::Reset() { sInstance.reset(); }

// Passing null makes the next ContentSource call create the FileSystem one. Loads already running
// keep the source they started with.
void Localization::SetContentSource(std::shared_ptr<ILanContentSource> source) { sSource = std::move(source); }

ILanContentSource* Localization::ContentSource() {
    if (!sSource) sSource = std::make_shared<FileSystemLanContent>();
    return sSource.get();
}

Localization::Localization() {
    bool arabic = CacheLanId() == 1;
    for (const BootString& s : kBootStrings) _allString[s.key] = arabic ? s.arabic : s.english;
}

// The saved choice comes first, with 0 meaning none; then the application setting is tried. That
// must be a number in full: 12 gives 12, while 12a or a value too large for int gives 0.
int Localization::CacheLanId() const {
    int id = Engine::PlayerPrefs::GetInt(CurLanKey, 0);
    if (id != 0) return id;
    std::string lan = AppSettings::GetLan();
    std::string_view t = ConfigUtil::Trim(lan);
    int parsed = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
    if (ec != std::errc() || end != t.data() + t.size()) return 0;
    return parsed;
}

// Before Init has chosen a language, the text direction is derived from the cached id, by the same
// rule that selects the built-in Arabic strings.
Language Localization::CurLanOrFallback() const {
    if (_curLan) return *_curLan;
    Language lan;
    lan.Id = CacheLanId();
    lan.IsRtl = lan.Id == 1;
    return lan;
}

std::string Localization::PackageName(int lanId) { return std::string("Lan") + std::to_string(lanId); }

// Placeholders count from 1: with the argument 3.50, {1}MB becomes 3.50MB, and {s1} becomes the
// same characters as sprite tags. An unknown key gives DefaultString, not the key itself.
std::string Localization::GetString(const std::string& key, const std::vector<std::string>& args) const {
    auto it = _allString.find(key);
    std::string text = it == _allString.end() ? std::string(DefaultString) : it->second;
    // Done before the arguments go in, so a line-break mark inside an argument stays literal.
    ReplaceAll(text, "<n>", "\n");
    if (args.empty()) return text;
    bool rtl = CurLanOrFallback().IsRtl;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string n = std::to_string(i + 1);
        // Arguments are applied in turn on the same text, so a {2} contained in the first argument
        // is filled by the second.
        ReplaceAll(text, "{" + n + "}", args[i]);
        std::string spritePlaceholder = "{s" + n + "}";
        if (text.find(spritePlaceholder) != std::string::npos)
            ReplaceAll(text, spritePlaceholder, Str2Sprite(args[i], rtl));
    }
    return text;
}

// Writes one sprite tag per UTF-8 character, so a multi-byte character is not split. With reverse
// set, 12 yields the tag for 2 and then the tag for 1.
std::string Localization::Str2Sprite(std::string_view input, bool reverse) {
    std::vector<std::string_view> chars;
    for (size_t i = 0; i < input.size();) {
        size_t n = CodePointLength(input, i);
        chars.push_back(input.substr(i, n));
        i += n;
    }
    std::string out;
    out.reserve(input.size() * 16);
    auto emit = [&out](std::string_view c) {
        out += "<sprite name=\"";
        out += c;
        out += "\">";
    };
    if (reverse)
        for (auto it = chars.rbegin(); it != chars.rend(); ++it) emit(*it);
    else
        for (std::string_view c : chars) emit(c);
    return out;
}

// Gives null until a language is chosen or while its package is not registered; it does not start
// a load.
Engine::Sprite* Localization::GetSprite(const std::string& key) const {
    if (!_curLan) return nullptr;
    ILanContentSource* source = ContentSource();
    std::string package = PackageName(_curLan->Id);
    if (!source->HasPackage(package)) return nullptr;
    return source->GetSprite(package, SpritePrefix + key);
}

// May be called repeatedly. After a failure _init stays false, so the next call runs everything
// again, including the list; after a success only a dropped package is loaded again.
Engine::Task<void> Localization::Init() {
    if (_init) {
        // The registry drops the language packages when it starts again (a scene reload): load it back.
        if (_curLan && !ContentSource()->HasPackage(PackageName(_curLan->Id))) co_await LoadLanConfig(_curLan);
        co_return;
    }
    ContentSource();
    // A shared copy keeps the source alive across the awaits even if SetContentSource replaces it.
    auto source = sSource;
    std::optional<nlohmann::json> doc = co_await source->LoadDefaultDataAsync(AllLanguage::SelfAddress);
    std::optional<AllLanguage> all = doc ? AllLanguage::FromJson(*doc) : std::nullopt;
    if (!all || all->list.empty()) {
        Engine::Debug::LogError("语言配置丢失");
        co_return;
    }
    _allLan = std::move(all->list);
    int cached = CacheLanId();
    // The first entry is used when the cached id is not listed: cached 3 with a list of 1 and 2
    // selects 1. This choice is not written to PlayerPrefs.
    const Language* chosen = &_allLan.front();
    for (const Language& l : _allLan)
        if (l.Id == cached) {
            chosen = &l;
            break;
        }
    // Set before the load and kept if it fails, so ForceLoadLanConfig has a language to try again.
    _curLan = *chosen;
    _init = co_await LoadLanConfig(_curLan);
    if (_init) Engine::Debug::Log("初始语言包初始化成功" + std::to_string(_curLan->Id));
    else Engine::Debug::LogError("初始语言包xia载失败！");
}

// Loads the current language again even if its package is present. The result is dropped, and
// without a current language nothing is loaded.
Engine::Task<void> Localization::ForceLoadLanConfig() { co_await LoadLanConfig(_curLan); }

// Returns without notice when a change is already running, the language is already current or the
// id is not in the list. The list is empty until Init has read it.
Engine::Task<void> Localization::ChangeLan(int lanId) {
    if (_changing || (_curLan && _curLan->Id == lanId)) co_return;
    std::optional<Language> target;
    for (const Language& l : _allLan)
        if (l.Id == lanId) {
            target = l;
            break;
        }
    if (!target) co_return;
    // Clears the flag in its destructor, so an exception from the load cannot leave language
    // changes blocked.
    struct ChangingFlag {
        bool& flag;
        explicit ChangingFlag(bool& f) : flag(f) { flag = true; }
        ~ChangingFlag() { flag = false; }
    };
    bool ok = false;
    {
        // The guard's scope ends before the listeners run, so a listener may itself call
        // ChangeLan.
        ChangingFlag guard(_changing);
        ok = co_await LoadLanConfig(target);
    }
    if (!ok) {
        Engine::Debug::LogError("语言切换失败，" + target->Name + "语言包xia载失败！");
        co_return;
    }
    // Reached only after a successful load, so a failed change keeps the old language and the
    // saved id. Listeners come last and see the new language and texts together.
    _curLan = target;
    Engine::PlayerPrefs::SetInt(CurLanKey, lanId);
    onLanguageChange.Invoke(*_curLan);
}

// Returns true once the package is usable, even if some of its tables were missing or unreadable;
// those just add no entries.
Engine::Task<bool> Localization::LoadLanConfig(std::optional<Language> lan) {
    ContentSource();
    auto source = sSource;
    if (!lan) co_return false;
    std::string package = PackageName(lan->Id);
    if (!co_await source->PreparePackageAsync(package)) {
        Engine::Debug::LogError("语言包dlcxia载失败");
        co_return false;
    }
    // Filled on the side, so GetString keeps answering from the old texts during the awaits. The
    // final move replaces everything, leaving no key of the previous language behind.
    auto dictionary = std::make_shared<Dictionary>();
    for (const std::string& table : StringTables()) co_await LoadStringConfig(source.get(), package, table, dictionary);
    _allString = std::move(*dictionary);
    co_return true;
}

// The source is a raw pointer that LoadLanConfig's shared copy keeps alive. Rows are assigned, not
// inserted, so a repeated key takes its last value.
Engine::Task<void> Localization::LoadStringConfig(ILanContentSource* source, std::string package, std::string name,
                                                  std::shared_ptr<Dictionary> dictionary) {
    std::optional<std::string> text = co_await source->LoadTextAsync(package, name);
    if (!text) co_return;
    std::unique_ptr<IConfigTable> table = ConfigUtil::ParseTable(*text);
    if (!table) co_return;
    table->ForEachRow([&dictionary](IConfigRow& row) {
        (*dictionary)[row.GetColumnValue("key")] = row.GetColumnValue("value");
    });
}

}  // namespace Tarvik
