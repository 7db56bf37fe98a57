/*
 * Routes class binding and calls to a replacement binding when there is one, otherwise to the
 * component's own script instance.
 */
#include "HUD/Common/LuaCallJava/ReceiveLuaBehaviour.h"

namespace Tarvik {
namespace {
ReceiveLuaBehaviour::BindingFactory& Factory() {
    static ReceiveLuaBehaviour::BindingFactory f;
    return f;
}
}  // namespace

void ReceiveLuaBehaviour::SetBindingFactory(BindingFactory factory) { Factory() = std::move(factory); }

void ReceiveLuaBehaviour::Awake() {
    // A binding set before Awake is kept; the factory fills only an empty slot.
    if (!mBinding && Factory()) mBinding = Factory()(*this);
    LuaBehaviour::Awake();
}

void ReceiveLuaBehaviour::AddLuaClass(const std::string& name) {
    if (mBinding) mBinding->AddLuaClass(name);
    else AttachLuaClass(name);
}

void ReceiveLuaBehaviour::CallLuaFun(const std::string& funName, const std::string& arg) {
    if (mBinding) mBinding->CallLuaFun(funName, arg);
    else EasyLua::EasyBehaviour::CallLuaFun(funName, arg);
}

}  // namespace Tarvik
