#pragma once
// Android shell-to-script receiver: the shell calls "ReceiveJava" on this object with one JSON text.
#include <string>

#include "BaseFrame/Common/Singleton.h"
#include "HUD/Common/LuaCallJava/ReceiveLuaBehaviour.h"

namespace Tarvik {

class JavaReceiveMgr : public Singleton<JavaReceiveMgr> {
public:
    static constexpr const char* kReceiveMethod = "ReceiveJava";

    void Awake() override;
    void AddLuaClass(const std::string& name);
    void ReceiveJava(const std::string& message);

    Engine::Ref<JavaReciveLuaMgr> tab;
};

}  // namespace Tarvik
