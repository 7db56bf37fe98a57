/*
 * Gives each operation a body that logs its name through Note and does no native work. Arguments
 * are ignored, text results are empty, and no state is changed or event raised here, so callers
 * must not wait for an answer to these requests. GetHasMicrophone is the exception: it logs and
 * then asks the permission service.
 */
#include "BaseFrame/Common/iOSNativeHelper.h"

#include "platform/core/Debug.h"
#include "platform/shell/Permission.h"

namespace Tarvik {

void iOSNativeHelper::Note(const char* operation) { Engine::Debug::Log(std::string("iOSNativeHelper——> ") + operation); }

void iOSNativeHelper::HideSplashScreen() { Note("HideSplashScreen"); }
void iOSNativeHelper::HideKeyboard() { Note("HideKeyboard"); }
void iOSNativeHelper::SendReport(int) { Note("SendReport"); }
void iOSNativeHelper::OpenUrl(const std::optional<std::string>&) { Note("OpenUrl"); }
void iOSNativeHelper::DownLoadApK(const std::optional<std::string>&) { Note("DownLoadApK"); }
void iOSNativeHelper::PullNetState() { Note("PullNetState"); }
void iOSNativeHelper::RequestMicrophone() { Note("RequestMicrophone"); }
void iOSNativeHelper::RequestInstallPermission() { Note("RequestInstallPermission"); }
void iOSNativeHelper::RequestHMUpdate(bool) { Note("RequestHMUpdate"); }

bool iOSNativeHelper::GetHasMicrophone() {
    Note("GetHasMicrophone");
    // The only result here that depends on the device; it reports the current grant and does not
    // prompt the user.
    return Engine::Android::Permission::HasUserAuthorizedPermission("android.permission.RECORD_AUDIO");
}

std::string iOSNativeHelper::GetJavaClassName() const {
    Note("GetJavaClassName");
    return {};
}

std::string iOSNativeHelper::GetJson(const std::string&, const std::string&) const {
    Note("GetJson");
    return {};
}

// The argument list is not read, so the empty text says nothing about success.
std::string iOSNativeHelper::CallJava(const std::vector<std::string>&) const {
    Note("CallJava-----");
    return {};
}

// These three log the outcome but do not pass it on to the permission events.
void iOSNativeHelper::PermissionGranted(const std::string&) { Note("PermissionGranted"); }
void iOSNativeHelper::PermissionDenied(const std::string&) { Note("PermissionDenied"); }
void iOSNativeHelper::PermissionDeniedAndDontAskAgain(const std::string&) { Note("PermissionDeniedAndDontAskAgain"); }

}  // namespace Tarvik
