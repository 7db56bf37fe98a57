/*
 * Runs one transcription task at a time over a WebSocket. Init opens a task with stored
 * credentials or asks the script for new ones, which arrive through SetToken; OpenTask connects,
 * OnOpen sends the start message, and the gateway's acknowledgement in OnRecv raises serverReady,
 * after which pushed audio is sent. Socket and flag live in a link shared with other threads, so
 * both are atomics. Callbacks compare their socket with the link's current one, which drops late
 * events of a replaced connection. A timer checked in Update asks for fresh credentials.
 */
#include "HUD/VoiceSystem/VoiceTranslateRealtime/VoiceTranslateRealTime.h"

#include <openssl/rand.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/DateTime.h"
#include "HUD/Common/Net/Socket/WebSocket.h"
#include "HUD/VoiceSystem/VoiceTranslateRealtime/TranscriptionReply.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/lua/Lua.h"
#include "platform/storage/ProtectedStore.h"

namespace Tarvik {

using Json = nlohmann::ordered_json;
using Net::Socket::WebSocket;

namespace {

double RealNow() {
    auto* w = Engine::World::Current();
    return w ? w->RealtimeSinceStartup() : 0;
}

std::string PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
    // index hex wrongly. A '+' (0x2B) becomes %2B.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

}  // namespace

void VoiceTranslateRealTime::Link::PushByte(const std::vector<std::uint8_t>& data) {
    // Audio that comes before the gateway's acknowledgement is dropped, not queued. The loaded
    // shared_ptr keeps the socket alive through the send even if Stop clears the link meanwhile.
    if (!serverReady.load()) return;
    auto socket = webSocket.load();
    if (socket && socket->IsAvailable()) socket->Send(data);
}

// Builds the task address: a base ending in /a/ with the token a+b ends in /a/ws/v1?token=a%2Bb.
// Another scheme, an empty authority or one containing '@' gives an empty string, which OpenTask
// takes as a refusal.
std::string VoiceTranslateRealTime::GatewayUrl(const std::string& base, const std::string& token) {
    std::string rest;
    bool secure = false;
    if (base.rfind("wss://", 0) == 0) {
        rest = base.substr(6);
        secure = true;
    } else if (base.rfind("ws://", 0) == 0) {
        rest = base.substr(5);
    } else {
        return "";
    }
    std::string authority = rest.substr(0, rest.find('/'));
    if (authority.empty() || authority.find('@') != std::string::npos) return "";
    std::string host = authority;
    if (host.front() == '[') host = host.substr(0, host.find(']') + 1);
    else host = host.substr(0, host.find(':'));
    if (!secure && !IsLoopbackHost(host)) return "";
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    return std::string(secure ? "wss://" : "ws://") + rest + "/ws/v1?token=" + PercentEncode(token);
}

std::string VoiceTranslateRealTime::NewId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

long long VoiceTranslateRealTime::UnixNow() {
    return (DateTime::UtcNow().Ticks() - DateTime::UnixEpochTicks) / DateTime::TicksPerSecond;
}

void VoiceTranslateRealTime::Awake() {
    Singleton::Awake();
    sLink.store(mLink);
}

void VoiceTranslateRealTime::OnDestroy() {
    if (sLink.load() == mLink) sLink.store(nullptr);
    mLink->serverReady = false;
    if (auto socket = mLink->webSocket.exchange(nullptr)) {
        // Cleared before closing, so the close does not call back into an instance being torn
        // down.
        socket->ClearCallbacks();
        socket->Close();
    }
    mRefreshAt.reset();
    Singleton::OnDestroy();
}

void VoiceTranslateRealTime::Update() {
    if (mRefreshAt && RealNow() >= *mRefreshAt) {
        mRefreshAt.reset();
        PullToken();
    }
}

void VoiceTranslateRealTime::PullToken() {
    if (LuaBehaviour* lua = _luaBehaviour.get()) lua->CallLua("PullToken");
}

void VoiceTranslateRealTime::Init() {
    Engine::Debug::Log("【语音识别】上麦");
    auto store = Engine::ProtectedStore::ForApplication();
    const auto token = store->GetString(TokenKey);
    const auto appKey = store->GetString(AppKeyKey);
    const auto expire = store->GetInt(TokenExpireKey);
    // Both texts must be present and not empty, and the expiry, in Unix seconds, must lie in the
    // future; an expiry equal to now counts as run out.
    if (token && !token->empty() && appKey && !appKey->empty() && expire && UnixNow() < *expire) {
        _token = *token;
        _appKey = *appKey;
        _expire = *expire;
        OpenTask();
        return;
    }
    PullToken();
}

void VoiceTranslateRealTime::SetToken(const std::string& token, const std::string& appKey, long long expire) {
    _token = token;
    _appKey = appKey;
    _expire = expire;
    auto store = Engine::ProtectedStore::ForApplication();
    // The fields are already set, so a store that fails costs only the reuse by a later Init; the
    // task opens all the same.
    try {
        store->SetString(TokenKey, token);
        store->SetString(AppKeyKey, appKey);
        store->SetInt(TokenExpireKey, expire);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("【语音识别】") + e.what());
    }
    OpenTask();
}

void VoiceTranslateRealTime::OpenTask() {
    Stop();
    // Stop can return without touching the flag, when there is no socket or a depraved one, so it
    // is lowered here as well.
    mLink->serverReady = false;
    const std::string url = GatewayUrl(AppSettings::GetValue(kGatewaySetting).value_or(""), _token);
    if (url.empty()) {
        Engine::Debug::LogError("【语音识别】gateway address must be wss (ws only to this machine)");
        return;
    }
    auto socket = WebSocket::Create(url, kSocketName);
    Engine::Ref<VoiceTranslateRealTime> self(this);
    // The callbacks hold a bare pointer, used for comparison alone: capturing the shared_ptr would
    // make the socket own itself.
    const WebSocket* raw = socket.get();
    socket->onOpen = [self, raw] {
        if (auto* t = self.get()) t->OnOpen(raw);
    };
    socket->onRecv = [self, raw](const std::vector<std::uint8_t>&, const std::optional<std::string>& text) {
        if (auto* t = self.get()) t->OnRecv(raw, text.value_or(""));
    };
    // A closed connection streams no more; the next task waits for its own acknowledgement.
    socket->onClose = [self, raw] {
        if (auto* t = self.get(); t && t->mLink->webSocket.load().get() == raw) t->mLink->serverReady = false;
    };
    // Stored before Open, since OnOpen ignores a socket that is not the link's current one.
    mLink->webSocket.store(socket);
    socket->Open();
    // An expiry 600 seconds ahead waits 600; one 5 seconds past gives -5 and is raised to the
    // minimum of 1.
    const double wait = std::max(kMinRefreshSeconds, static_cast<double>(_expire - UnixNow()));
    mRefreshAt = RealNow() + wait;
}

void VoiceTranslateRealTime::OnOpen(const WebSocket* socket) {
    if (mLink->webSocket.load().get() != socket) return;
    _taskId = NewId();
    SendControl("StartTranscription", true);
}

bool VoiceTranslateRealTime::SendControl(const std::string& name, bool withPayload) {
    auto socket = mLink->webSocket.load();
    if (!socket || !socket->IsAvailable()) return false;
    Json header;
    header["message_id"] = NewId();
    header["task_id"] = _taskId;
    header["namespace"] = "SpeechTranscriber";
    header["name"] = name;
    // Copied before the app key goes in, so the logged message lacks the key that the sent one
    // carries.
    Json logged = {{"header", header}};
    header["appkey"] = _appKey;
    Json message = {{"header", header}};
    if (withPayload) {
        Json payload;
        payload["format"] = "pcm";
        payload["sample_rate"] = 16000;
        payload["enable_punctuation_prediction"] = true;
        payload["enable_inverse_text_normalization"] = true;
        message["payload"] = payload;
        logged["payload"] = payload;
    }
    Engine::Debug::Log("【语音识别】发送:" + logged.dump());
    return socket->SendText(message.dump());
}

void VoiceTranslateRealTime::OnRecv(const WebSocket* socket, const std::string& text) {
    if (mLink->webSocket.load().get() != socket) return;
    Engine::Debug::Log("【语音识别】接收消息:" + text);
    try {
        const auto reply = TranscriptionReply::Parse(text);
        if (!reply) return;
        if (reply->name == "TranscriptionStarted") {
            mLink->serverReady = true;
        } else if (reply->name == "SentenceEnd") {
            Engine::Debug::Log("【语音识别】结果:" + reply->result.value_or(""));
            if (LuaBehaviour* lua = _luaBehaviour.get()) lua->CallLua("PullResult", reply->result);
        }
    } catch (const Engine::Lua::LuaError& e) {
        Engine::Debug::LogException(e);
    } catch (const std::exception&) {
        // Anything else that goes wrong with one message is ignored.
    }
}

void VoiceTranslateRealTime::Stop() {
    mRefreshAt.reset();
    auto socket = mLink->webSocket.load();
    if (!socket) return;
    if (socket->IsAvailable()) {
        // Lowered before the stop message goes out, so audio pushed from here on is dropped.
        mLink->serverReady = false;
        Engine::Debug::Log("【语音识别】下麦");
        SendControl("StopTranscription", false);
    } else if (socket->IsDepraved()) {
        return;
    }
    // Also a connection still opening: it is closed, not left behind.
    mLink->serverReady = false;
    // Detached before closing, so the close callback no longer finds this socket current.
    mLink->webSocket.store(nullptr);
    socket->Close();
}

}  // namespace Tarvik
