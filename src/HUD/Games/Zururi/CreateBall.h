#pragma once
// The ball path recorder's spawner: drops recorder balls (or throws face balls), keeps the paths that land in each
// slot and, once every slot holds its count, writes one development file per slot.
#include <cstdint>
#include <string>
#include <vector>

#include "HUD/Games/Zururi/PathInfo.h"
#include "platform/anim/Ease.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace Tarvik {

class CreateBall : public Engine::MonoBehaviour {
public:
    enum class RecordType : std::int32_t { Normal = 0, Face0 = 1, Face1 = 2, Face2 = 3, Face3 = 4 };
    static const char* RecordTypeName(RecordType t);
    static constexpr int kSlots = 13;
    static constexpr int kNormalCount = 100;
    static constexpr int kFaceCount = 25;

    std::vector<GridLines> gridLines;
    Engine::Ref<Engine::GameObject> ballTemplate;
    Engine::Ref<Engine::Transform> ballParent;
    std::vector<Engine::Ref<Engine::GameObject>> faceBallStartObjs;
    Engine::Ref<Engine::GameObject> faceBallTemplate;
    Engine::Ref<Engine::GameObject> randomObjParents;
    Engine::Ease ease = Engine::Ease::Linear;
    std::int32_t forceValue = 0;
    std::int32_t iBallCreatIntervalTime = 1;
    std::int32_t iBallCreateCount = 1;
    RecordType eRecordType = RecordType::Normal;
    std::int32_t iRecordCount = kNormalCount;
    float mFTime = 0;
    bool mBIsAllDone = false;
    std::vector<Engine::Ref<Engine::Transform>> randomObjs;

    // Keeps a path that ended in slot iLineIndex (1 to 13) unless the slot is full; writes the files when all are.
    void SaveLineInfo(int iLineIndex, const std::vector<PointInfo>& points);
    // Throws a face ball along a curved path to `target`, then lets physics take it with a push.
    void JumpTo(Engine::Vector3 target, Engine::GameObject* ball, float duration);
    // The development file of slot i (1 to 13) of this run.
    std::string FileName(int slot) const;

    void Awake() override;
    void Update() override;

private:
    void Spawn();
    void WriteFiles();
    Engine::Routine PushAfterStep(Engine::Ref<Engine::GameObject> ball, Engine::Vector2 force);
};

}  // namespace Tarvik
