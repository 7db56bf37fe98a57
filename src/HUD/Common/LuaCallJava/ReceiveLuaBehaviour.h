#pragma once
// The script-bound component that receives shell messages: it holds one script class instance and calls its
// functions by name. A binding set on it (or made by the factory) stands in for the script instance.
#include <functional>
#include <memory>
#include <string>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"

namespace Tarvik {

class IReceiveLuaBinding {
public:
    virtual ~IReceiveLuaBinding() = default;
    // Binds the script class (the previous instance gets "OnDestroy", the new one "Awake").
    virtual void AddLuaClass(const std::string& name) = 0;
    // Calls `funName` on the bound instance with one text; a function the instance lacks is skipped;
    // a script error is thrown.
    virtual void CallLuaFun(const std::string& funName, const std::string& arg) = 0;
};

class ReceiveLuaBehaviour : public LuaBehaviour {
public:
    using BindingFactory = std::function<std::unique_ptr<IReceiveLuaBinding>(ReceiveLuaBehaviour&)>;
    // Used by every receiving component created afterwards (an empty factory: the component's own script instance).
    static void SetBindingFactory(BindingFactory factory);

    void Awake() override;
    void AddLuaClass(const std::string& name);
    void CallLuaFun(const std::string& funName, const std::string& arg);
    void SetBinding(std::unique_ptr<IReceiveLuaBinding> binding) { mBinding = std::move(binding); }
    IReceiveLuaBinding* binding() const { return mBinding.get(); }

private:
    std::unique_ptr<IReceiveLuaBinding> mBinding;
};

// The receiving component of the Android receiver.
class JavaReciveLuaMgr : public ReceiveLuaBehaviour {};
// The receiving component of the iOS receiver.
class ObjectCReceiveLuaMgr : public ReceiveLuaBehaviour {};

}  // namespace Tarvik
