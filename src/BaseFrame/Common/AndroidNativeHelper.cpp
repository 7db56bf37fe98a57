/*
 * Sends requests to the Java side as JSON text and passes permission results back to the base
 * class. The request methods build an optional data object and go through Send, GetJson and
 * CallJava in turn. Microphone requests take another path: they use the Permission class with one
 * shared callback object, whose handlers map the Android permission name to an EPermissionType and
 * raise the matching Invoke method.
 */
#include "BaseFrame/Common/AndroidNativeHelper.h"

#include "platform/core/Debug.h"

namespace Tarvik {

using Engine::Debug;
using Json = nlohmann::ordered_json;

namespace {
// A missing url is sent as an explicit JSON null, so the "url" key is present in either case.
Json UrlData(const std::optional<std::string>& url) {
    Json d = Json::object();
    d["url"] = url ? Json(*url) : Json(nullptr);
    return d;
}
}  // namespace

std::string AndroidNativeHelper::GetJson(const std::string& msgType, const Json* msgData) const {
    // ordered_json keeps insertion order, so "msgtype" comes before "data" in the text.
    // HideKeyboard, which has no data, gives "msgtype": "hideKeyboard" and "data": {}.
    Json j;
    j["msgtype"] = msgType;
    j["data"] = msgData ? *msgData : Json::object();
    return j.dump(2);
}

void AndroidNativeHelper::CallJava(const std::vector<Engine::Android::JavaValue>& args) {
    Engine::Android::AndroidJavaClass cls(GetJavaClassName());
    cls.CallStatic("receiveLua", args, Engine::Android::JavaType::Void);
}

void AndroidNativeHelper::Send(const std::string& msgType, const Json* msgData) {
    // The data is serialised to text before the call, so callers can pass the address of a local
    // object.
    CallJava({Engine::Android::JavaValue(GetJson(msgType, msgData))});
}

void AndroidNativeHelper::HideSplashScreen() { Send("hideSplash"); }
void AndroidNativeHelper::HideKeyboard() { Send("hideKeyboard"); }

void AndroidNativeHelper::SendReport(int code) {
    Json d = Json::object();
    d["code"] = code;
    Send("report_addRes", &d);
}

void AndroidNativeHelper::OpenUrl(const std::optional<std::string>& url) {
    Json d = UrlData(url);
    Send("openWeb", &d);
}

void AndroidNativeHelper::DownLoadApK(const std::optional<std::string>& url) {
    Json d = UrlData(url);
    Send("updateApk", &d);
}

void AndroidNativeHelper::PullNetState() { Send("csharpGetNetState"); }

void AndroidNativeHelper::RequestInstallPermission() {
    Debug::Log("RequestAndroidInstall");
    Send("requestInstall");
}

void AndroidNativeHelper::RequestHMUpdate(bool bForce) {
    // Set before the message goes out, so code that runs during the Java call already sees
    // Requesting.
    mHmUpdate = EHMUpdate::Requesting;
    Debug::Log("RequestHMUpdate");
    Json d = Json::object();
    d["force"] = bForce;
    Send("hmUpdate", &d);
}

bool AndroidNativeHelper::GetHasMicrophone() {
    return Engine::Android::Permission::HasUserAuthorizedPermission(kMicrophonePermission);
}

void AndroidNativeHelper::RequestMicrophone() {
    Engine::Android::Permission::RequestUserPermission(kMicrophonePermission, PermissionCallbacks());
}

std::shared_ptr<Engine::Android::PermissionCallbacks> AndroidNativeHelper::PermissionCallbacks() {
    // Returning the existing object also keeps the handlers from being added twice, which would
    // raise each result more than once.
    if (mPermissionCallbacks) return mPermissionCallbacks;
    mPermissionCallbacks = std::make_shared<Engine::Android::PermissionCallbacks>();
    // The callbacks may outlive the bridge: they reach it through a weak handle.
    Engine::Ref<AndroidNativeHelper> self(this);
    mPermissionCallbacks->PermissionGranted.Add([self](const std::string& n) {
        // The handle gives null once the bridge is gone, and a late answer is then dropped.
        if (auto* h = self.get()) h->PermissionGranted(n);
    });
    mPermissionCallbacks->PermissionDenied.Add([self](const std::string& n) {
        if (auto* h = self.get()) h->PermissionDenied(n);
    });
    mPermissionCallbacks->PermissionDeniedAndDontAskAgain.Add([self](const std::string& n) {
        if (auto* h = self.get()) h->PermissionDeniedAndDontAskAgain(n);
    });
    return mPermissionCallbacks;
}

// Exact, case-sensitive match on the full permission name. Other names give None, and the three
// handlers below still pass that on to the Invoke methods.
EPermissionType AndroidNativeHelper::GetEPermissionType(const std::string& name) {
    if (name == "android.permission.CAMERA") return EPermissionType::Camera;
    if (name == "android.permission.RECORD_AUDIO") return EPermissionType::Microphone;
    if (name == "android.permission.ACCESS_FINE_LOCATION") return EPermissionType::FineLocation;
    if (name == "android.permission.ACCESS_COARSE_LOCATION") return EPermissionType::CoarseLocation;
    if (name == "android.permission.READ_EXTERNAL_STORAGE") return EPermissionType::ExternalStorageRead;
    if (name == "android.permission.WRITE_EXTERNAL_STORAGE") return EPermissionType::ExternalStorageWrite;
    return EPermissionType::None;
}

void AndroidNativeHelper::PermissionGranted(const std::string& name) { InvokePermissionGranted(GetEPermissionType(name)); }
void AndroidNativeHelper::PermissionDenied(const std::string& name) { InvokePermissionDenied(GetEPermissionType(name)); }
void AndroidNativeHelper::PermissionDeniedAndDontAskAgain(const std::string& name) {
    InvokePermissionDeniedAndDontAskAgain(GetEPermissionType(name));
}

}  // namespace Tarvik
