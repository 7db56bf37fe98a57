// The path recorder on a test board where balls fall straight into 13 slot boxes: full runs write the development
// files the loader reads back, full slots drop paths, "Delete" and bad slot names record nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "ZururiFixture.h"
#include "HUD/Games/Zururi/BallRecord.h"
#include "HUD/Games/Zururi/CreateBall.h"
#include "platform/core/Debug.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Random.h"

using Engine::GameObject;
using Engine::Vector3;
using Tarvik::BallRecord;
using Tarvik::CreateBall;

namespace {

class BallRecorderTest : public ZururiFixture {
protected:
    void SetUp() override {
        ZururiFixture::SetUp();
        // A fixed seed makes the random spawns, and with them the recorded paths, repeatable from
        // run to run.
        Engine::Random::InitState(7);
        folder = std::filesystem::path(world->app().persistentDataPath) / "PathRecord";
    }
    // Slot boxes "1".."13" under "GameObject" side by side over x in [-1.04, 1.04] at y = 0 (names overridable).
    void Board(const std::vector<std::string>& names = {}) {
        auto* slots = GameObject::Create(BallRecord::kSlotParentName);
        for (int i = 0; i < CreateBall::kSlots; ++i) {
            auto* box = GameObject::Create(names.empty() ? std::to_string(i + 1) : names[i], slots->transform());
            // Boxes are 0.16 wide and touch each other: 13 of them span 2.08. The first is centred
            // at -0.96, the seventh at 0 and the last at 0.96.
            box->transform()->SetPosition({-1.04f + 0.16f * (i + 0.5f), 0, 0});
            box->AddComponent<Engine::BoxCollider2D>()->size = {0.16f, 0.1f};
        }
    }
    GameObject* RecorderBall(const char* name, CreateBall* spawner, Engine::RigidbodyType2D type) {
        auto* go = GameObject::Create(name);
        // Stays inactive while the components are added, so BallRecord has its createBall before
        // the object goes live. Copies made from this template start inactive as well.
        go->SetActive(false);
        go->AddComponent<Engine::Rigidbody2D>()->SetBodyType(type);
        go->AddComponent<Engine::CircleCollider2D>()->radius = 0.02f;
        go->AddComponent<BallRecord>()->createBall = spawner;
        return go;
    }
    // An inactive spawner of this record type; activate it to start.
    CreateBall* Spawner(CreateBall::RecordType type, int count) {
        auto* go = GameObject::Create("Spawner");
        go->SetActive(false);
        auto* c = go->AddComponent<CreateBall>();
        c->eRecordType = type;
        c->iBallCreateCount = count;
        c->iBallCreatIntervalTime = 1;
        c->ballParent = GameObject::Create("Balls")->transform();
        // The spawner has to exist before its templates, because each template's BallRecord points
        // back to it.
        c->ballTemplate = RecorderBall("RecBall", c, Engine::RigidbodyType2D::Dynamic);
        // Face balls are kinematic: a tween moves them and gravity does not, unlike the dynamic
        // balls of a normal run.
        c->faceBallTemplate = RecorderBall("FaceBall", c, Engine::RigidbodyType2D::Kinematic);
        // All four start points share one place, so any face path should begin near y = 330 in
        // stored units.
        for (int k = 0; k < 4; ++k) {
            auto* start = GameObject::Create("Start" + std::to_string(k));
            start->transform()->SetPosition({0, 3.3f, 0});
            c->faceBallStartObjs.emplace_back(start);
        }
        // Landing targets 1 unit above every slot (and their parent over the middle one).
        auto* targets = GameObject::Create("Targets");
        targets->transform()->SetPosition({-0.08f, 1, 0});
        // Positions are set in world space, so the parent's offset is not added. The first target
        // is at x = -1.03, just inside the left edge of slot 1.
        for (int i = 0; i < CreateBall::kSlots; ++i)
            GameObject::Create("T", targets->transform())->transform()->SetPosition({-1.04f + 0.16f * i + 0.01f, 1, 0});
        c->randomObjParents = targets;
        c->ease = Engine::Ease::OutQuad;
        return c;
    }
    GridLines ReadBack(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        auto g = Tarvik::BallPathFile::ReadRecordFile(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), error);
        EXPECT_TRUE(g) << name << ": " << error;
        // ASSERT cannot be used in a function that returns a value, so a failed read yields a grid
        // with a null list. Callers should assert on lines before they dereference it.
        return g.value_or(GridLines{});
    }
    int Balls(CreateBall* c) { return c->ballParent->childCount(); }

    std::filesystem::path folder;
};

TEST(BallRecordCoordinates, TimesAHundredInSinglePrecisionTruncatedLow16BitsKept) {
    // Truncation is towards zero: -1.5 gives -1 and 317.2 gives 317. The product must be a float:
    // 0.29f times 100 rounds to 29 there, but in double it stays just below and would give 28. 400
    // becomes 40000, which wraps to 40000 - 65536 = -25536. NaN, infinities and values too large
    // for an integer give 0.
    const struct {
        float v;
        std::int16_t want;
    } cases[] = {
        {-0.015f, -1}, {3.172f, 317}, {0.29f, 29}, {1.15f, 115}, {-1.04f, -104}, {0.0f, 0},
        {400.0f, -25536}, {327.67f, 32767}, {-327.68f, -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0}, {1e30f, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BallRecord::Coordinate(c.v), c.want) << c.v;
}

TEST_F(BallRecorderTest, ANormalRunFillsEverySlotWithAHundredPathsAndWritesThirteenFiles) {
    Board();
    CreateBall* c = Spawner(CreateBall::RecordType::Normal, 40);
    Engine::LogCapture log;
    c->gameObject()->SetActive(true);
    EXPECT_TRUE(log.Contains("NormalLine", Engine::LogType::Error));
    EXPECT_EQ(c->iRecordCount, 100);
    // The files are only complete once this flag is set, so a run that never finishes must stop
    // the test here.
    ASSERT_TRUE(RunUntil([&] { return c->mBIsAllDone; }, 20000, 0.02));
    EXPECT_TRUE(log.Contains("线1收集条数0", Engine::LogType::Error));
    EXPECT_TRUE(log.Contains("全部完成", Engine::LogType::Error));
    // Spawning has stopped; balls in flight land and are dropped.
    Steps(200);
    EXPECT_EQ(Balls(c), 0);
    for (int i = 1; i <= 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c->gridLines[i - 1].lines->size(), 100u);
        const GridLines g = ReadBack("Line" + std::to_string(i) + ".dat");
        ASSERT_TRUE(g.lines);
        ASSERT_EQ(g.lines->size(), 100u);
        const auto& first = *g.lines->front()->line;
        // Spawned over the slot in the spawn band, then falling.
        EXPECT_GE(first.front().y, 317);
        EXPECT_LE(first.front().y, 351);
        // The slot centre in stored units: slot 1 gives -104 + 8 = -96. The tolerance of 9 is half
        // the box width, 8, plus 1.
        EXPECT_NEAR(first.front().x, -104 + 16 * (i - 0.5), 9);
        // At least 2.5 units of fall, which shows that the path was sampled on the way down and
        // not just at the start.
        EXPECT_LT(first.back().y, first.front().y - 250);
        // Compares with memory after the extra steps, so a late ball that still added a path would
        // show up as a difference from the file.
        EXPECT_EQ(g, c->gridLines[i - 1]);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "Line14.dat"));
}

TEST_F(BallRecorderTest, AFace2RunWritesFace2FilesThatTheDevelopmentLoadReadsBack) {
    Board();
    CreateBall* c = Spawner(CreateBall::RecordType::Face2, 20);
    c->gameObject()->SetActive(true);
    EXPECT_EQ(c->iRecordCount, 25);
    ASSERT_TRUE(RunUntil([&] { return c->mBIsAllDone; }, 20000, 0.02));
    for (int i = 1; i <= 13; ++i) {
        const GridLines g = ReadBack("Face2Line" + std::to_string(i) + ".dat");
        ASSERT_TRUE(g.lines);
        EXPECT_EQ(g.lines->size(), 25u) << i;
        // Thrown from the start point (the first sample is one tween frame later) and landed in the slot.
        const auto& path = *g.lines->front()->line;
        EXPECT_NEAR(path.front().y, 330, 20) << i;
        EXPECT_NEAR(path.back().x, -104 + 16 * (i - 0.5), 10) << i;  // on the box top: half its width plus the radius
    }
    // A face run writes under its own prefix and must leave the normal files alone.
    EXPECT_FALSE(std::filesystem::exists(folder / "Line1.dat"));

    Tarvik::BallPathLoader* loader = Loader();
    // The five ordinary loads are finished and their jobs dropped first; otherwise the indices in
    // the loop below would hit them instead of the 65 development files.
    executor->CompleteAll();
    executor->jobs.clear();
    loader->LoadAllPathsEditor();
    for (int i = 0; i < 65; ++i) {
        executor->Complete(i);
        RunFrames(1);
    }
    // Kind 2 occupies indices 26 to 38 of the flat face array.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(loader->mFaceGridLines[2 * 13 + i]->lines->size(), 25u) << i;
}

TEST_F(BallRecorderTest, WithNoBallsAFaceRunSpawnsNothingAndANormalRunStillLogs) {
    Board();
    for (auto type : {CreateBall::RecordType::Face0, CreateBall::RecordType::Normal}) {
        CreateBall* c = Spawner(type, 0);
        Engine::LogCapture log;
        c->gameObject()->SetActive(true);
        Steps(120);
        EXPECT_EQ(Balls(c), 0);
        // The per-slot counts are logged by a normal run even with nothing to spawn; a face run
        // does not get that far.
        EXPECT_EQ(log.Contains("线13收集条数0"), type == CreateBall::RecordType::Normal);
        Engine::Object::DestroyImmediate(c->gameObject());
    }
}

TEST_F(BallRecorderTest, DeleteFloorsAndBadSlotNamesRecordNothing) {
    std::vector<std::string> names;
    for (int i = 1; i <= 13; ++i) names.push_back(std::to_string(i));
    // One name is no number at all and the other is a number just past the range, so both ways of
    // rejecting a slot name are covered.
    names[0] = "x";
    names[12] = "14";
    Board(names);
    CreateBall* c = Spawner(CreateBall::RecordType::Normal, 1);
    // The floor hangs at y = 1 and covers x from -0.25 to 0.25, so it catches the ball at 0. The
    // ball at -0.32 with radius 0.02 passes beside it.
    auto* floor = GameObject::Create(BallRecord::kDeleteName);
    floor->transform()->SetPosition({0, 1, 0});
    floor->AddComponent<Engine::BoxCollider2D>()->size = {0.5f, 0.1f};
    c->gameObject()->SetActive(true);
    Engine::LogCapture log;
    // Balls by hand: over the delete floor, over slot "x", over slot "14", over slot 5.
    for (float x : {0.0f, -0.96f, 0.96f, -0.32f}) {
        GameObject* ball = Engine::Instantiate(c->ballTemplate.get(), c->ballParent.get());
        // The position is set while the copy is still inactive, so the first recorded sample is
        // the start point, (-32, 330), and not the template's place.
        ball->transform()->SetLocalPosition({x, 3.3f, 0});
        ball->SetActive(true);
    }
    c->mFTime = 1e9f;  // no spawns of its own
    Steps(100);
    EXPECT_TRUE(log.Contains("BallRecord: slot name \"x\" is not a number from 1 to 13", Engine::LogType::Error));
    EXPECT_TRUE(log.Contains("BallRecord: slot name \"14\" is not a number from 1 to 13", Engine::LogType::Error));
    int total = 0;
    // Sums over every slot, so a path filed under a wrong slot would be noticed as well as a
    // missing one.
    for (const auto& g : c->gridLines) total += static_cast<int>(g.lines->size());
    EXPECT_EQ(total, 1);
    ASSERT_EQ(c->gridLines[4].lines->size(), 1u);
    const auto& path = *c->gridLines[4].lines->front()->line;
    EXPECT_EQ(path.front(), (PointInfo{-32, 330}));
    // A full slot drops further paths.
    for (int i = 0; i < 150; ++i) c->SaveLineInfo(6, path);
    EXPECT_EQ(c->gridLines[5].lines->size(), 100u);
    EXPECT_FALSE(c->mBIsAllDone);
}

}  // namespace
