#pragma once
// Live speech transcription: streams the microphone's raw audio to the speech gateway over a WebSocket and hands
// every finished sentence to the script. Credentials live in the protected store.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseFrame/Common/Singleton.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"

namespace Net::Socket {
class WebSocket;
}

namespace Tarvik {

class VoiceTranslateRealTime : public Singleton<VoiceTranslateRealTime> {
public:
    static constexpr const char* TokenKey = "tarvik_voice_translate_token";
    static constexpr const char* AppKeyKey = "tarvik_voice_translate_appKey";
    static constexpr const char* TokenExpireKey = "tarvik_voice_translate_token_expire";
    // The setting holding the gateway's base address (wss://host; ws only to this machine).
    static constexpr const char* kGatewaySetting = "voiceTranslateGateway";
    static constexpr const char* kSocketName = "实时识别";
    // The token refresh never fires sooner than this after a task opens.
    static constexpr double kMinRefreshSeconds = 1.0;

    // What the audio thread reaches: the connection snapshot and the ready flag.
    struct Link {
        std::atomic<std::shared_ptr<Net::Socket::WebSocket>> webSocket;
        std::atomic<bool> serverReady{false};
        void PushByte(const std::vector<std::uint8_t>& data);
    };

    // The live instance's link, for other threads (null without an instance).
    static std::shared_ptr<Link> Shared() { return sLink.load(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void AttachLua(LuaBehaviour* lua) { _luaBehaviour = Engine::Ref<LuaBehaviour>(lua); }
    void Init();
    void Stop();
    void SetToken(const std::string& token, const std::string& appKey, long long expire);
    // Any thread.
    void PushByte(const std::vector<std::uint8_t>& data) { mLink->PushByte(data); }

    // Inspection.
    const std::string& TaskId() const { return _taskId; }
    bool ServerReady() const { return mLink->serverReady.load(); }
    bool RefreshPending() const { return mRefreshAt.has_value(); }

    // The gateway address of a base and a token, or "" when the base is not allowed.
    static std::string GatewayUrl(const std::string& base, const std::string& token);
    // 32 lower-case hex digits, random.
    static std::string NewId();

private:
    void OpenTask();
    void OnOpen(const Net::Socket::WebSocket* socket);
    void OnRecv(const Net::Socket::WebSocket* socket, const std::string& text);
    bool SendControl(const std::string& name, bool withPayload);
    void PullToken();
    static long long UnixNow();

    std::shared_ptr<Link> mLink = std::make_shared<Link>();
    std::string _token, _appKey;
    long long _expire = 0;
    std::string _taskId;
    Engine::Ref<LuaBehaviour> _luaBehaviour;
    std::optional<double> mRefreshAt;  // world real time of the next "PullToken"

    static inline std::atomic<std::shared_ptr<Link>> sLink;
};

}  // namespace Tarvik
