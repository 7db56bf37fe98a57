/*
 * Produces the recorded paths by spawning balls in batches until enough have landed in every slot.
 * Update counts down to Spawn, which either drops balls at random heights or throws them with
 * JumpTo, and landed balls come back through SaveLineInfo. The path that fills the last slot
 * triggers WriteFiles and sets mBIsAllDone, which stops the spawning. Awake has to run first,
 * because it builds the slot lists and picks the count per slot.
 */
#include "HUD/Games/Zururi/CreateBall.h"

#include <filesystem>
#include <fstream>

#include "HUD/Games/Zururi/BallPathFile.h"
#include "HUD/Games/Zururi/BallPathLoader.h"
#include "platform/anim/Tweens.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Debug.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics2d/Rigidbody2D.h"

namespace Tarvik {

const char* CreateBall::RecordTypeName(RecordType t) {
    switch (t) {
        case RecordType::Face0: return "Face0";
        case RecordType::Face1: return "Face1";
        case RecordType::Face2: return "Face2";
        case RecordType::Face3: return "Face3";
        default: return "Normal";
    }
}

// Slot 7 gives "Line7.dat" in a Normal run and "Face2Line7.dat" in a Face2 run, so runs of
// different types do not overwrite each other.
std::string CreateBall::FileName(int slot) const {
    const std::string prefix = eRecordType == RecordType::Normal ? "" : RecordTypeName(eRecordType);
    return prefix + "Line" + std::to_string(slot) + ".dat";
}

void CreateBall::Awake() {
    // Each slot starts with an empty list rather than nullopt, because Spawn and SaveLineInfo
    // dereference lines without a check.
    gridLines.assign(kSlots, GridLines{std::vector<std::optional<LineInfo>>{}});
    mBIsAllDone = false;
    mFTime = static_cast<float>(iBallCreatIntervalTime);
    randomObjs.clear();
    if (Engine::GameObject* parents = randomObjParents.get())
        for (Engine::Transform* t : parents->GetComponentsInChildren<Engine::Transform>()) randomObjs.emplace_back(t);
    // The count is fixed here from the type, so changing eRecordType after Awake leaves the old
    // count in force.
    iRecordCount = eRecordType == RecordType::Normal ? kNormalCount : kFaceCount;
    Engine::Debug::LogError(std::string(RecordTypeName(eRecordType)) + "Line");
}

void CreateBall::Update() {
    if (mBIsAllDone) return;
    mFTime -= Engine::Time::deltaTime();
    if (mFTime <= 0) {
        Spawn();
        // The timer restarts from the full interval and drops any overshoot, so a long frame still
        // spawns a single batch.
        mFTime = static_cast<float>(iBallCreatIntervalTime);
    }
}

void CreateBall::Spawn() {
    Engine::Transform* parent = ballParent.get();
    if (eRecordType == RecordType::Normal) {
        for (int i = 1; i <= kSlots; ++i)
            Engine::Debug::LogError("线" + std::to_string(i) + "收集条数" + std::to_string(gridLines[i - 1].lines->size()));
        for (int n = 0; n < iBallCreateCount; ++n) {
            Engine::GameObject* tpl = ballTemplate.get();
            Engine::GameObject* ball = tpl ? Engine::Instantiate(tpl, parent) : nullptr;
            if (!ball) return;
            const float x = Engine::Random::Range(-1.04f, 1.04f);
            const float y = Engine::Random::Range(3.172f, 3.513f);
            ball->transform()->SetLocalPosition({x, y, 0});
            ball->SetActive(true);
        }
        return;
    }
    // Face0 has the value 1 and becomes row 0, so faceBallStartObjs holds its start objects in
    // face order without an entry for Normal.
    const int kind = static_cast<int>(eRecordType) - 1;
    for (int n = 0; n < iBallCreateCount; ++n) {
        Engine::GameObject* tpl = faceBallTemplate.get();
        Engine::GameObject* start = kind < static_cast<int>(faceBallStartObjs.size()) ? faceBallStartObjs[kind].get() : nullptr;
        if (!tpl || !start || randomObjs.empty()) {
            Engine::Debug::LogError("CreateBall: face kind " + std::to_string(kind) + " lacks its template, start or targets");
            return;
        }
        Engine::GameObject* ball = Engine::Instantiate(tpl, parent);
        if (!ball) return;
        const Engine::Vector3 from = start->transform()->position();
        const float z = parent ? parent->position().z : 0.f;
        ball->transform()->SetPosition({from.x, from.y, z});
        ball->SetActive(true);
        Engine::Transform* target = randomObjs[Engine::Random::Range(0, static_cast<int>(randomObjs.size()))].get();
        // A target that no longer exists is replaced by the start position; the offset below then
        // spreads landings by up to 0.18 on both axes.
        Engine::Vector3 to = target ? target->position() : from;
        to = to + Engine::Vector3{Engine::Random::Range(0.f, 0.18f), Engine::Random::Range(0.f, 0.18f), 0};
        JumpTo(to, ball, Engine::Random::Range(0.2f, 0.5f));
    }
}

void CreateBall::JumpTo(Engine::Vector3 target, Engine::GameObject* ball, float duration) {
    if (!Engine::IsAlive(ball)) return;
    const Engine::Vector3 start = ball->transform()->position();
    const Engine::Vector3 dir = target - start;
    // The bend point lies above the midpoint by this rise. With start.y = 0 and target.y = 1, the
    // rise is 0.3 to 1.8 and the bend height 0.8 to 2.3.
    const float rise = Engine::Random::Range(0.3f, 2.8f - target.y);
    const Engine::Vector3 mid = (start + target) * 0.5f + Engine::Vector3{0, rise, 0};
    // Normalizing leaves only the throw's direction, so forceValue alone sets the strength of the
    // push, whatever the distance.
    const Engine::Vector2 force = Engine::Vector2{dir.x, dir.y}.Normalized() * static_cast<float>(forceValue);
    // The ball or the spawner may be gone by the time the tween completes, so the callback holds
    // Refs and resolves them again.
    Engine::Ref<Engine::GameObject> ref(ball);
    Engine::Ref<CreateBall> self(this);
    Engine::Tweens::PathMove(ball->transform(), {mid, target}, duration)->SetEase(ease).OnComplete([ref, self, force] {
        Engine::GameObject* go = ref.get();
        CreateBall* spawner = self.get();
        if (!go || !spawner) return;
        // The body must leave kinematic mode before the push, as forces do not move a kinematic
        // body; PushAfterStep then waits for a physics step before adding the force.
        if (auto* rb = go->GetComponent<Engine::Rigidbody2D>()) rb->SetIsKinematic(false);
        spawner->StartCoroutine(spawner->PushAfterStep(ref, force));
    });
}

Engine::Routine CreateBall::PushAfterStep(Engine::Ref<Engine::GameObject> ball, Engine::Vector2 force) {
    co_await Engine::WaitForFixedUpdate{};
    // The ball is looked up again because it may have been destroyed during the wait.
    if (Engine::GameObject* go = ball.get())
        if (auto* rb = go->GetComponent<Engine::Rigidbody2D>()) rb->AddForce(force);
}

void CreateBall::SaveLineInfo(int iLineIndex, const std::vector<PointInfo>& points) {
    // The size test also turns away calls made before Awake, when gridLines is still empty.
    if (iLineIndex < 1 || iLineIndex > kSlots || gridLines.size() != kSlots) {
        Engine::Debug::LogError("CreateBall: no slot " + std::to_string(iLineIndex));
        return;
    }
    auto& lines = *gridLines[iLineIndex - 1].lines;
    // Paths beyond the count are dropped, so a popular slot cannot grow while rarer ones fill up.
    if (static_cast<int>(lines.size()) >= iRecordCount) return;
    lines.push_back(LineInfo{points});
    // One short slot is enough to keep recording. A Normal run ends at 13 x 100 = 1300 paths, a
    // face run at 13 x 25 = 325.
    for (const auto& g : gridLines)
        if (static_cast<int>(g.lines->size()) < iRecordCount) return;
    // Keeps the files from being written a second time if iRecordCount is raised after the run has
    // finished.
    if (mBIsAllDone) return;
    Engine::Debug::LogError("全部完成");
    WriteFiles();
    mBIsAllDone = true;
}

void CreateBall::WriteFiles() {
    const std::filesystem::path folder(BallPathLoader::PathRecordFolder());
    std::error_code ec;
    // The error code overload does not throw; if the folder cannot be made, the open below fails
    // and is logged there.
    std::filesystem::create_directories(folder, ec);
    for (int i = 1; i <= kSlots; ++i) {
        const std::filesystem::path path = folder / FileName(i);
        const std::vector<std::uint8_t> block = BallPathFile::Compress(BallPathFile::Serialize(gridLines[i - 1]));
        if (block.empty()) {
            Engine::Debug::LogError("CreateBall: " + path.string() + " could not be compressed; nothing written");
            // A failed compression skips just this slot, whereas a failed write below ends the
            // loop, leaving the later slots unwritten.
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        if (!out) {
            Engine::Debug::LogError("CreateBall: cannot write " + path.string());
            return;
        }
    }
}

}  // namespace Tarvik
