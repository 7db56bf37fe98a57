#pragma once
// iOS shell-to-script receiver: the shell calls "ReceiveObjectC" on this object with one JSON text.
#include <string>

#include "BaseFrame/Common/Singleton.h"
#include "HUD/Common/LuaCallJava/ReceiveLuaBehaviour.h"

namespace Tarvik {

class ObjectCReceiveMgr : public Singleton<ObjectCReceiveMgr> {
public:
    static constexpr const char* kReceiveMethod = "ReceiveObjectC";

    void Awake() override;
    void AddLuaClass(const std::string& name);
    void ReceiveObjectC(const std::string& message);

    Engine::Ref<ObjectCReceiveLuaMgr> tab;
};

}  // namespace Tarvik
