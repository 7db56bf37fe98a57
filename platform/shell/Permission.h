#pragma once
// Android runtime permissions: the query, the request with its three callbacks, and the answering service
// (the device user off-device: a table of answers, delivered on the main thread in the next frame).
#include <map>
#include <memory>
#include <string>

#include "platform/core/Event.h"

namespace Engine::Android {

enum class PermissionAnswer { Granted, Denied, DeniedForGood };

// Each callback receives the Android permission name.
class PermissionCallbacks {
public:
    Event<const std::string&> PermissionGranted;
    Event<const std::string&> PermissionDenied;
    Event<const std::string&> PermissionDeniedAndDontAskAgain;
};

class Permission {
public:
    static constexpr const char* Camera = "android.permission.CAMERA";
    static constexpr const char* Microphone = "android.permission.RECORD_AUDIO";
    static constexpr const char* FineLocation = "android.permission.ACCESS_FINE_LOCATION";
    static constexpr const char* CoarseLocation = "android.permission.ACCESS_COARSE_LOCATION";
    static constexpr const char* ExternalStorageRead = "android.permission.READ_EXTERNAL_STORAGE";
    static constexpr const char* ExternalStorageWrite = "android.permission.WRITE_EXTERNAL_STORAGE";

    static bool HasUserAuthorizedPermission(const std::string& name);
    // The answer arrives through `callbacks` on the main thread in the next frame; a granted name is then
    // authorized. A permission denied for good is answered so again without asking.
    static void RequestUserPermission(const std::string& name, std::shared_ptr<PermissionCallbacks> callbacks);

    // The answering service: what the user answers for a name (others get the default answer).
    static void SetAnswer(const std::string& name, PermissionAnswer answer);
    static void SetDefaultAnswer(PermissionAnswer answer);
    // Grants or revokes without a request (as if the user changed the system settings).
    static void SetAuthorized(const std::string& name, bool granted);
    // Forgets answers, grants and the default (Denied).
    static void Reset();
};

}  // namespace Engine::Android
