/*
 * Turns reply texts from the native shell into cached states and events. Awake publishes the
 * bridge and registers the receive operation; each text then passes through OnReceiveMsg, which
 * parses it and picks a handler by name. Net state is both cached and announced, download progress
 * is announced without being stored, and the install and HM update answers are stored without an
 * event, so callers have to poll their getters.
 */
#include "BaseFrame/Common/NativeHelper.h"

#include <nlohmann/json.hpp>

#include "BaseFrame/Common/AppEnums.h"
#include "BaseFrame/Common/ConfigUtil.h"
#include "platform/core/Debug.h"
#include "platform/shell/MessageRouter.h"

namespace Tarvik {
namespace {

using Engine::Debug;

// An absent member and a JSON null both give nullopt. Any other non-string value throws, so
// {"name":"x","data":5} is rejected as a whole by the catch in OnReceiveMsg.
std::optional<std::string> StringMember(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string("member \"") + key + "\" is not a string");
    return it->get<std::string>();
}

}  // namespace

void NativeHelper::Awake() {
    Singleton<NativeHelper>::Awake();
    Engine::Shell::MessageRouter::Register<NativeHelper>(
        kReceiveMethod, [](NativeHelper& h, const std::string& text) { h.OnReceiveMsg(text); });
}

void NativeHelper::OnReceiveMsg(const std::string& msg) {
    // The shell addresses the bridge by object name; after a reload an older bridge of that name may get the
    // reply, which belongs to the published one.
    if (NativeHelper* published = Get(); published && published != this) {
        published->OnReceiveMsg(msg);
        return;
    }
    std::optional<JsonData> record;
    try {
        auto j = nlohmann::json::parse(msg);
        // The text "null" parses without an exception; the record then stays empty and the check
        // below reports it.
        if (!j.is_null()) {
            if (!j.is_object()) throw std::invalid_argument("the reply is not a JSON object");
            record = JsonData{StringMember(j, "name"), StringMember(j, "data")};
        }
    } catch (const std::exception& e) {
        Debug::LogError("OnReceiveMsgError:" + std::string(e.what()) + " msg:" + msg);
        return;
    }
    if (!record || ConfigUtil::IsBlank(record->name)) {
        Debug::LogError("Parse Json Error msg:" + msg);
        return;
    }
    const std::string& name = *record->name;
    // A missing "data" reads as the empty text.
    std::string data = record->data.value_or(std::string());
    if (name == sDownloadProgress) OnDownloadProgress(data);
    else if (name == sOnNetStateBack) OnNetState(data);
    else if (name == sOnInstallBack) OnInstallPermission(data);
    else if (name == sHMUpdate) OnHMUpdate(data);
    else onReceiveMsgEvent.Invoke(name, data);
}

void NativeHelper::OnDownloadProgress(const std::string& data) {
    // With no listener the text is not even parsed, and nothing is kept for one that subscribes
    // later.
    if (onDownloadProgressChange.Count() == 0) return;
    auto parts = ConfigUtil::Split(data, '-');
    long long total = 0, current = 0;
    // The total comes first: "2048-512" raises the event with total 2048 and current 512.
    if (parts.size() == 2 && ParseInt64(parts[0], total) && ParseInt64(parts[1], current))
        onDownloadProgressChange.Invoke(total, current);
}

void NativeHelper::OnNetState(const std::string& data) {
    int n = 0;
    if (!ParseInt32(data, n)) n = 0;
    Debug::Log("parse netstate:" + std::to_string(n));
    // The shell's numbers are not the enum's values: -1 is None, 1 is Wifi, and everything else,
    // unreadable text included, is Celluar. The field is set before the event so that a listener
    // calling GetNetState sees the new state.
    ENetState state = n == -1 ? ENetState::None : n == 1 ? ENetState::Wifi : ENetState::Celluar;
    mNetState = state;
    onNetStateBack.Invoke(state);
}

void NativeHelper::OnInstallPermission(const std::string& data) {
    int n = 0;
    bool ok = ParseInt32(data, n);
    Debug::Log("parse installPermission:" + std::to_string(ok ? n : 0));
    // Success is tested along with the number because unreadable text must not count as 0, which
    // means Denied; it ends as Requesting, as does a number such as 7.
    if (ok && n == 1) mInstallPermission = EInstallPermission::Granted;
    else if (ok && n == 0) mInstallPermission = EInstallPermission::Denied;
    else mInstallPermission = EInstallPermission::Requesting;
}

void NativeHelper::OnHMUpdate(const std::string& data) {
    Debug::Log("OnReceiveHMUpdate:" + data);
    int n = 0;
    if (!ParseInt32(data, n)) mHmUpdate = EHMUpdate::Requesting;
    else if (n == 1) mHmUpdate = EHMUpdate::Done;
    else if (n == 2) mHmUpdate = EHMUpdate::Cancle;
    else mHmUpdate = EHMUpdate::Error;
}

}  // namespace Tarvik
