/*
 * Lets a test run the ball-drop game with path files held in memory and decodes it finishes by
 * hand, in the order it picks. SetUp encodes five coded files into a map, then gives
 * BallPathLoader a reader over that map and a waiting executor before a loader exists. Loader
 * makes the scripted loader and runs frames until its jobs are queued; the test completes them.
 * The Lua classes write their callbacks to a shared log, which Log returns and empties.
 * BallTemplate needs a loader first, since it sets the template and parent on it.
 */
#pragma once
// The script host with the ball-drop game published, coded path files and an executor the test completes in any
// order.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HUD/EasyLua/ScriptHostFixture.h"
#include "HUD/Games/Zururi/BallPathFile.h"
#include "HUD/Games/Zururi/BallPathLoader.h"
#include "HUD/Games/Zururi/ZururiBallReplay.h"
#include "HUD/Games/Zururi/ZururiLua.h"
#include "platform/anim/AnimLua.h"
#include "platform/core/Time.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/Rigidbody2D.h"

// Decodes wait until the test completes them, each with its work and completion at once.
class ManualExecutor : public Tarvik::PathDecodeExecutor {
public:
    void Run(std::function<void()> work, std::function<void()> done) override { jobs.emplace_back(std::move(work), std::move(done)); }
    void Complete(size_t i) {
        // The job is moved out and its slot blanked before it runs. Completing an index twice
        // therefore does nothing the second time, and a callback may queue new jobs, growing the
        // vector, without disturbing the functions in use.
        auto job = std::move(jobs.at(i));
        jobs.at(i) = {};
        if (job.first) job.first();
        if (job.second) job.second();
    }
    void CompleteAll() {
        // The size is read again on each pass, so jobs queued by a completion are finished in the
        // same call; slots already completed are empty and do nothing.
        for (size_t i = 0; i < jobs.size(); ++i) Complete(i);
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

// Coded paths: the first point of file f (1-based), kind k (0 normal), slot s, line l is (100 f + l, 100 k + s);
// line l has l % 4 + 2 points, the second (-1, 317), the third (-32768, 32767).
inline AllPathInfo CodedPaths(int file) {
    // kindBase shifts the coded kind: normal grids start at 0 and face grids at 1, so slot 0 of
    // the first face kind has y = 100 where the normal slot 0 has y = 0.
    auto slots = [&](int kinds, int lines, int kindBase) {
        std::vector<std::optional<GridLines>> grids;
        // Grids are appended kind by kind, so slot s of the k-th kind sits at index k * kSlots +
        // s.
        for (int k = 0; k < kinds; ++k)
            for (int s = 0; s < AllPathInfo::kSlots; ++s) {
                GridLines g;
                g.lines.emplace();
                for (int l = 0; l < lines; ++l) {
                    std::vector<PointInfo> pts{{static_cast<std::int16_t>(100 * file + l), static_cast<std::int16_t>(100 * (k + kindBase) + s)},
                                               {-1, 317}, {-32768, 32767}, {7, 8}, {9, 10}};
                    pts.resize(l % 4 + 2);
                    g.lines->push_back(LineInfo{std::move(pts)});
                }
                grids.push_back(std::move(g));
            }
        return grids;
    };
    AllPathInfo p;
    p.gridLines = slots(1, Tarvik::BallPathFile::kLinesPerSlot, 0);
    p.faceGridLines = slots(AllPathInfo::kFaceKinds, Tarvik::BallPathFile::kFaceLinesPerSlot, 1);
    return p;
}

// Copies by range, so zero bytes inside the compressed data are kept.
inline std::string AsString(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

class ZururiFixture : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        Tarvik::RegisterZururiTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishAnim);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishZururi);
        executor = std::make_shared<ManualExecutor>();
        Tarvik::BallPathLoader::SetExecutor(executor);
        for (int f = 1; f <= 5; ++f)
            files["Paths/PathInfo" + std::to_string(f)] =
                AsString(Tarvik::BallPathFile::Compress(Tarvik::BallPathFile::Serialize(CodedPaths(f))));
        // The reader looks in files at the time of each read, so a test can change or erase an
        // entry beforehand. A missing key gives nullopt, and the attempt is recorded in reads
        // either way.
        Tarvik::BallPathLoader::SetAssetReader([this](const std::string& package, const std::string& key) -> std::optional<std::string> {
            reads.push_back(package + "/" + key);
            auto it = files.find(key);
            if (it == files.end()) return std::nullopt;
            return it->second;
        });
        // The script callbacks append to this global, so it must be a table before the first one
        // runs.
        Run("log = {}");
        Load(kLoaderClass);
        Load(kBallClass);
    }
    void TearDown() override {
        // Reader and executor are static settings that would outlive the fixture, and the reader
        // captures this, so both are taken out here.
        Tarvik::BallPathLoader::SetAssetReader(nullptr);
        Tarvik::BallPathLoader::SetExecutor(nullptr);
        ScriptHostFixture::TearDown();
    }
    // One fixed step per frame.
    void Steps(int n) { RunFrames(n, 0.02); }
    std::string Log() {
        std::string s = Eval<std::string>("return table.concat(log, ' ')");
        Run("log = {}");
        return s;
    }
    // A loader whose five loads have been asked for (waiting in the executor).
    Tarvik::BallPathLoader* Loader(size_t wantJobs = 5) {
        auto* l = Bound<Tarvik::BallPathLoader>("Loader", "ZLoader.lua.txt");
        Steps(11);  // 0.2 s
        // Completed jobs keep their blank slots, so this counts all jobs queued so far; a second
        // loader in one test needs a larger wantJobs.
        EXPECT_EQ(executor->jobs.size(), wantJobs);
        Run("loader = Host.Engine.GameObject.Find('Loader'):GetComponent('Tarvik.BallPathLoader')");
        return l;
    }
    // An inactive ball template (kinematic body, trigger-free circle) under a parent.
    Engine::GameObject* BallTemplate(Tarvik::BallPathLoader* loader, Engine::Vector3 scale = {1, 1, 1}) {
        auto* ball = Bound<Tarvik::ZururiBallReplay>("Ball", "ZBall.lua.txt", false);
        Engine::GameObject* go = ball->gameObject();
        go->transform()->SetLocalScale(scale);
        go->AddComponent<Engine::Rigidbody2D>()->SetBodyType(Engine::RigidbodyType2D::Kinematic);
        go->AddComponent<Engine::CircleCollider2D>()->radius = 0.05f;
        loader->ballTemplate = go;
        loader->ballParent = Engine::GameObject::Create("Balls")->transform();
        return go;
    }

    static constexpr const char* kLoaderClass = R"(---@class ZLoader
ZLoader = {}
function ZLoader:OnFirstPathLoad() log[#log + 1] = 'first' end
function ZLoader:OnPathLoadEnd(n, f) log[#log + 1] = 'end:' .. n .. ':' .. f end
)";
    static constexpr const char* kBallClass = R"(---@class ZBall
ZBall = {}
function ZBall:OnBallEnd(id) log[#log + 1] = 'ballEnd:' .. id .. ':' .. self.gameObject.name end
function ZBall:OnBallTrigger(go) log[#log + 1] = 'trigger:' .. go.name end
)";

    std::shared_ptr<ManualExecutor> executor;
    std::map<std::string, std::string> files;
    std::vector<std::string> reads;
};
