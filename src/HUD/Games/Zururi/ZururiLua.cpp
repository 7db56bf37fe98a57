/*
 * Makes the ball game's components known to the engine's type registry and to Lua.
 * RegisterZururiTypes records type names, base classes and configurable fields once per process,
 * while PublishZururi adds script classes to the Lua state it is given. The two lists are kept
 * separately and differ on purpose of use: the first holds references and settings, the second
 * mostly running state and callable methods. A new member therefore has to be added to whichever
 * list needs it.
 */
#include "HUD/Games/Zururi/ZururiLua.h"

#include <memory>
#include <mutex>

#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Games/Zururi/BallPathLoader.h"
#include "HUD/Games/Zururi/BallRecord.h"
#include "HUD/Games/Zururi/CreateBall.h"
#include "HUD/Games/Zururi/ZururiBallReplay.h"
#include "platform/anim/AnimTypes.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"
#include "platform/physics2d/Collider2D.h"

namespace Tarvik {

using namespace Engine;
using namespace Engine::Lua;

void RegisterZururiTypes() {
    static std::once_flag once;
    // std::call_once lets this be called repeatedly or from several threads; later callers return
    // without registering again.
    std::call_once(once, [] {
        // The shared types go first, since the registrations below name LuaBehaviour as a base and
        // use types from the other modules.
        RegisterLuaBehaviourTypes();
        RegisterPhysics2DTypes();
        RegisterAnimTypes();
        TypeInfo::Register<BallPathLoader, LuaBehaviour>("Tarvik.BallPathLoader")
            .Field("ballTemplate", &BallPathLoader::ballTemplate)
            .Field("ballParent", &BallPathLoader::ballParent);
        // No fields are listed because SetLineInfo fills in the ball's path and loader at run
        // time.
        TypeInfo::Register<ZururiBallReplay, LuaBehaviour>("Tarvik.ZururiBallReplay");
        // These numbers repeat the enum's values by hand. A new record type needs an entry here,
        // in the Lua enum below and in CreateBall::RecordTypeName, whose default would otherwise
        // call it "Normal".
        TypeInfo::RegisterEnum<CreateBall::RecordType>(
            "Tarvik.CreateBall.RecordType", {{"Normal", 0}, {"Face0", 1}, {"Face1", 2}, {"Face2", 3}, {"Face3", 4}});
        // Leaves out gridLines, iRecordCount, mFTime, mBIsAllDone and randomObjs, since Awake sets
        // them anew and would discard configured values.
        TypeInfo::Register<CreateBall, MonoBehaviour>("Tarvik.CreateBall")
            .Field("ballTemplate", &CreateBall::ballTemplate)
            .Field("ballParent", &CreateBall::ballParent)
            .Field("faceBallStartObjs", &CreateBall::faceBallStartObjs)
            .Field("faceBallTemplate", &CreateBall::faceBallTemplate)
            .Field("randomObjParents", &CreateBall::randomObjParents)
            .Field("ease", &CreateBall::ease)
            .Field("forceValue", &CreateBall::forceValue)
            .Field("iBallCreatIntervalTime", &CreateBall::iBallCreatIntervalTime)
            .Field("iBallCreateCount", &CreateBall::iBallCreateCount)
            .Field("eRecordType", &CreateBall::eRecordType);
        // Through this reference a landed ball reaches SaveLineInfo; if it is empty, the ball is
        // still destroyed but its path is not kept.
        TypeInfo::Register<BallRecord, MonoBehaviour>("Tarvik.BallRecord").Field("createBall", &BallRecord::createBall);
    });
}

// Has no once guard, unlike the registration above, because the classes belong to the given state
// and a further state needs its own call.
void PublishZururi(LuaState& lua) {
    Class<PointInfo>(lua, "PointInfo").Ctor<>().Field("x", &PointInfo::x).Field("y", &PointInfo::y);
    // The getter returns the point list by value, so changes made to the result do not reach the
    // stored path.
    Class<LineInfo>(lua, "LineInfo").Ctor<>().Property("line", [](const LineInfo& l) { return l.line; });

    // Object references pass through get() and a new Ref, so scripts deal in plain objects while
    // the loader keeps its Refs. miLoadIndex, mDicRealIndex and ballPoolCount have getters only,
    // which leaves that bookkeeping to the loader.
    Class<BallPathLoader>(lua, "Tarvik.BallPathLoader")
        .Base<LuaBehaviour>()
        .Property("ballTemplate", [](const BallPathLoader& b) { return b.ballTemplate.get(); },
                  [](BallPathLoader& b, GameObject* go) { b.ballTemplate = Ref<GameObject>(go); })
        .Property("ballParent", [](const BallPathLoader& b) { return b.ballParent.get(); },
                  [](BallPathLoader& b, Transform* t) { b.ballParent = Ref<Transform>(t); })
        .Property("miLoadIndex", [](const BallPathLoader& b) { return b.miLoadIndex; })
        .Property("mDicRealIndex",
                  [](const BallPathLoader& b) {
                      // Builds a new table in the current Lua state on each read. It is a
                      // snapshot: writing to it does not change the map, and a script that reads
                      // it in a loop should keep the result.
                      LuaTable t = LuaState::Current()->NewTable();
                      for (const auto& [file, pos] : b.mDicRealIndex) t.Set(file, pos);
                      return t;
                  })
        .Property("ballPoolCount", [](const BallPathLoader& b) { return static_cast<int>(b.ballPool.size()); })
        .Method("GetReplayBall", &BallPathLoader::GetReplayBall)
        .Method("GetAliveBallCount", &BallPathLoader::GetAliveBallCount)
        .Method("GetLine",
                [](const BallPathLoader& b, int type, int end, int line) -> std::shared_ptr<LineInfo> {
                    // A copy: later merges move the stored paths.
                    const LineInfo* l = b.GetLine(type, end, line);
                    // A missing path becomes a null pointer. Otherwise shared ownership keeps the
                    // copy alive for as long as it is held, independent of the loader.
                    return l ? std::make_shared<LineInfo>(*l) : nullptr;
                })
        .Method("GetBallPos", &BallPathLoader::GetBallPos)
        .Method("LoadAllPaths", &BallPathLoader::LoadAllPaths)
        .Method("LoadAllPathsEditor", &BallPathLoader::LoadAllPathsEditor)
        .Method("RecycleBall", &BallPathLoader::RecycleBall)
        .Method("AddBall", &BallPathLoader::AddBall)
        .Method("RemoveBall", &BallPathLoader::RemoveBall);

    // The counters are the ones FixedUpdate works from, so changing miPointIndex moves the replay
    // along its path; setting it to miPointCount ends the replay on the next physics step.
    // mPathLoader has just a getter and is set through SetLineInfo.
    Class<ZururiBallReplay>(lua, "Tarvik.ZururiBallReplay")
        .Base<LuaBehaviour>()
        .Field("miID", &ZururiBallReplay::miID)
        .Field("miType", &ZururiBallReplay::miType)
        .Field("miEndIndex", &ZururiBallReplay::miEndIndex)
        .Field("miLineIndex", &ZururiBallReplay::miLineIndex)
        .Field("miPointIndex", &ZururiBallReplay::miPointIndex)
        .Field("miPointCount", &ZururiBallReplay::miPointCount)
        .Property("mPathLoader", [](const ZururiBallReplay& b) { return b.mPathLoader.get(); })
        .Method("SetLineInfo", &ZururiBallReplay::SetLineInfo)
        .Method("SetBallPos", &ZururiBallReplay::SetBallPos);

    using RecordType = CreateBall::RecordType;
    Enum<RecordType>(lua, "Tarvik.CreateBall.RecordType")
        .Value("Normal", RecordType::Normal).Value("Face0", RecordType::Face0).Value("Face1", RecordType::Face1)
        .Value("Face2", RecordType::Face2).Value("Face3", RecordType::Face3);
    // Awake derives iRecordCount from eRecordType, so a count set earlier is lost, and a type set
    // later needs its count set too. SaveLineInfo checks the slot number and JumpTo checks that
    // the ball is alive, so scripts may call them without testing those first.
    Class<CreateBall>(lua, "Tarvik.CreateBall")
        .Base<MonoBehaviour>()
        .Field("eRecordType", &CreateBall::eRecordType)
        .Field("iRecordCount", &CreateBall::iRecordCount)
        .Field("iBallCreateCount", &CreateBall::iBallCreateCount)
        .Field("iBallCreatIntervalTime", &CreateBall::iBallCreatIntervalTime)
        .Field("forceValue", &CreateBall::forceValue)
        .Field("mFTime", &CreateBall::mFTime)
        .Field("mBIsAllDone", &CreateBall::mBIsAllDone)
        .Method("SaveLineInfo", &CreateBall::SaveLineInfo)
        .Method("JumpTo", &CreateBall::JumpTo);
    // While mBEnd is true the ball takes no samples and ignores contacts. Start clears both
    // fields, so values set before it runs do not last.
    Class<BallRecord>(lua, "Tarvik.BallRecord")
        .Base<MonoBehaviour>()
        .Field("mRecord", &BallRecord::mRecord)
        .Field("mBEnd", &BallRecord::mBEnd);
}

}  // namespace Tarvik
