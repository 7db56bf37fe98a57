/*
 * Lets localization tests run the service against string tables and sprites held in plain maps.
 * SetUp clears the static state, fills the maps for two languages and hands the fake to the
 * service; a test then calls InitWith once and Change for later switches, and both run frames
 * until the service's task ends. The fake looks its maps up at each request, so a test may edit
 * them between language changes.
 */
#pragma once
// A fake content source over in-memory packages, and a fixture with a fresh localization service.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Localization/ILanContentSource.h"
#include "BaseFrame/Localization/Localization.h"
#include "BaseFrame/Localization/LocalizationTypes.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/EngineFixture.h"

namespace LocTest {

class FakeLanContent : public Tarvik::ILanContentSource {
public:
    std::optional<nlohmann::json> languages;
    std::map<std::string, std::map<std::string, std::string>> texts;  // package -> address -> text
    std::map<std::string, std::map<std::string, Engine::Sprite*>> sprites;
    // Filled by PreparePackageAsync and not emptied here, so a package stays registered even when
    // its prepare returned false.
    std::set<std::string> registered;
    std::set<std::string> incomplete;  // packages whose update leaves their files incomplete
    bool holdPrepare = false;          // prepares wait until Release()
    int prepareCount = 0;

    Engine::Task<std::optional<nlohmann::json>> LoadDefaultDataAsync(std::string key) override {
        co_await Engine::Yield();
        if (key != "Configs/AllLanguage") co_return std::nullopt;
        co_return languages;
    }
    // An unknown package and an unknown address both give nullopt. The lookup comes after the
    // yield, so it sees the tables as they are on resumption.
    Engine::Task<std::optional<std::string>> LoadTextAsync(std::string package, std::string key) override {
        co_await Engine::Yield();
        auto p = texts.find(package);
        if (p == texts.end()) co_return std::nullopt;
        auto t = p->second.find(key);
        if (t == p->second.end()) co_return std::nullopt;
        co_return t->second;
    }
    // A sprite in the map stays hidden until its package has been prepared; texts have no such
    // condition.
    Engine::Sprite* GetSprite(const std::string& package, const std::string& key) override {
        if (!registered.count(package)) return nullptr;
        auto p = sprites.find(package);
        if (p == sprites.end()) return nullptr;
        auto s = p->second.find(key);
        return s == p->second.end() ? nullptr : s->second;
    }
    bool HasPackage(const std::string& package) const override { return registered.count(package) > 0; }
    // Registers the package before the first wait, so HasPackage is already true while the prepare
    // is pending. The result tells whether the files are complete.
    Engine::Task<bool> PreparePackageAsync(std::string package) override {
        ++prepareCount;
        registered.insert(package);
        if (holdPrepare) {
            Engine::TaskCompletionSource<bool> tcs;
            // The stored copy must share its state with the local one: Release completes the copy
            // while this coroutine awaits the local's task.
            mHeld.push_back(tcs);
            bool r = co_await tcs.task();
            co_return r && !incomplete.count(package);
        }
        // Two frame polls, as the registry's operations are awaited (named awaiters: see the adapter).
        auto op = std::make_shared<int>(0);
        // The counter makes the first poll false (1 > 1) and the second true (2 > 1). The lambda
        // holds the shared pointer, so the counter lives as long as the predicate.
        auto w1 = Engine::WaitUntilAsync([op] { return ++*op > 1; });
        co_await w1;
        auto op2 = std::make_shared<int>(0);
        auto w2 = Engine::WaitUntilAsync([op2] { return ++*op2 > 1; });
        co_await w2;
        co_return !incomplete.count(package);
    }
    void Release() {
        // The list is taken out first, so a prepare started by a resumed coroutine joins a fresh
        // list and does not disturb this loop.
        auto held = std::move(mHeld);
        mHeld.clear();
        for (auto& t : held) t.TrySetResult(true);
    }

    // A string table with the header "id key value" and one row per pair.
    static std::string Table(const std::vector<std::pair<std::string, std::string>>& rows) {
        // One pair hello/Hello gives the header and then "1\thello\tHello\n". Tabs and line breaks
        // inside a pair are not escaped and would split the row.
        std::string t = "id\tkey\tvalue\n";
        int id = 1;
        for (const auto& [k, v] : rows) t += std::to_string(id++) + "\t" + k + "\t" + v + "\n";
        return t;
    }

private:
    std::vector<Engine::TaskCompletionSource<bool>> mHeld;
};

// Arabic (1, right to left) and English (2) with one string table each.
class LocalizationFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        TestSupport::EngineFixture::SetUp();
        Tarvik::AppSettings::Reset();
        Tarvik::RegisterLocalizationTypes();
        Tarvik::Localization::Reset();
        fake = std::make_shared<FakeLanContent>();
        fake->languages = nlohmann::json::parse(
            R"({"$type":"AllLanguage","list":[{"Id":1,"Name":"العربية","IsRtl":true},{"Id":2,"Name":"English","IsRtl":false}]})");
        // {1} takes the first argument as text, {s1} shows its digits as sprite tags.
        fake->texts["Lan1"]["Configs/LanConfigString"] = FakeLanContent::Table({{"hello", "مرحبا"}, {"coins", "{1} {s1}"}});
        fake->texts["Lan2"]["Configs/LanConfigString"] = FakeLanContent::Table({{"hello", "Hello"}, {"coins", "{1} {s1}"}});
        Tarvik::Localization::SetContentSource(fake);
    }
    void TearDown() override {
        Tarvik::Localization::Reset();
        // The source is static state; left in place it would carry over into the next test.
        Tarvik::Localization::SetContentSource(nullptr);
        Tarvik::AppSettings::Reset();
        TestSupport::EngineFixture::TearDown();
    }
    Tarvik::Localization& loc() { return Tarvik::Localization::Get(); }
    // Runs frames until the task ends; false when it did not end.
    template <class T>
    bool Await(const Engine::Task<T>& t) {
        return RunUntil([&t] { return t.IsCompleted(); }, 100);
    }
    // Id 0 stores nothing and leaves the choice of language to Init. A failed ASSERT leaves only
    // this helper, so the calling test goes on.
    void InitWith(int storedId) {
        if (storedId) Engine::PlayerPrefs::SetInt("GAME_LANGUAGE", storedId);
        auto t = loc().Init();
        ASSERT_TRUE(Await(t));
        ASSERT_FALSE(t.IsFaulted());
    }
    void Change(int id) {
        auto t = loc().ChangeLan(id);
        // A faulted task also counts as completed, hence the separate fault check.
        ASSERT_TRUE(Await(t));
        ASSERT_FALSE(t.IsFaulted());
    }

    std::shared_ptr<FakeLanContent> fake;
};

}  // namespace LocTest
