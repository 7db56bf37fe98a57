/*
 * Supplies the base's microphone permission flow. RequestMicrophone subscribes three handlers on
 * the platform bridge and asks for the permission; the answer comes back through one of them,
 * which by default unsubscribes them all.
 */
#include "HUD/VoiceSystem/VoiceSystem/VoiceSystem.h"

#include <filesystem>

#include "BaseFrame/Common/NativeHelper.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"

namespace Tarvik {

// The handlers capture this, so they must be gone before the object is.
VoiceSystem::~VoiceSystem() { RemoveAllPermissionEvent(); }

int VoiceSystem::Init(const std::string&, LuaBehaviour* lua) {
    SetLuaBehaviour(lua);
    return kNotAvailable;
}

bool VoiceSystem::GetHasMicrophone() {
    NativeHelper* bridge = NativeHelper::Get();
    if (!bridge) {
        Engine::Debug::LogError("NativeHelper.Get() is null !!");
        return false;
    }
    return bridge->GetHasMicrophone();
}

void VoiceSystem::RequestMicrophone() {
    if (GetHasMicrophone()) return;
    NativeHelper* bridge = NativeHelper::Get();
    if (!bridge) return;
    // Drops handlers from an unanswered earlier request; otherwise their ids would be overwritten
    // and they could no longer be removed.
    RemoveAllPermissionEvent();
    mBridge = Engine::Ref<NativeHelper>(bridge);
    mGrantedId = bridge->onPermissionGranted.Add([this](EPermissionType t) { PermissionGranted(t); });
    mDeniedId = bridge->onPermissionDenied.Add([this](EPermissionType t) { PermissionDenied(t); });
    mDeniedForeverId =
        bridge->onPermissionDeniedAndDontAskAgain.Add([this](EPermissionType t) { PermissionDeniedAndDontAskAgain(t); });
    // Comes after the subscriptions, so an answer raised during the call itself is still heard.
    bridge->RequestMicrophone();
}

void VoiceSystem::RemoveAllPermissionEvent() {
    if (NativeHelper* bridge = mBridge.get()) {
        if (mGrantedId) bridge->onPermissionGranted.Remove(mGrantedId);
        if (mDeniedId) bridge->onPermissionDenied.Remove(mDeniedId);
        if (mDeniedForeverId) bridge->onPermissionDeniedAndDontAskAgain.Remove(mDeniedForeverId);
    }
    mBridge.reset();
    // Zero means not subscribed, which makes a repeated call harmless.
    mGrantedId = mDeniedId = mDeniedForeverId = 0;
}

std::string VoiceSystem::GetLogPath() {
    return (std::filesystem::path(Engine::Application::persistentDataPath()) / "voice_system_log.log").string();
}

}  // namespace Tarvik
