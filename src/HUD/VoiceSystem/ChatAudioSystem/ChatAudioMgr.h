#pragma once
// The script facade of voice messages over a replaceable back-end; files are LocalPath/<name>.voice.
#include <memory>
#include <optional>
#include <string>

#include "BaseFrame/Common/Singleton.h"
#include "HUD/VoiceSystem/ChatAudioSystem/ChatAudioSystem.h"
#include "platform/core/Application.h"

namespace Tarvik {

class ChatAudioMgr : public Singleton<ChatAudioMgr> {
public:
    enum class EErrorType : int { Default = -1 };
    static constexpr int kNotAvailable = static_cast<int>(EErrorType::Default);

    // The back-end of components that wake from now on; empty: the base back-end.
    static inline std::function<std::unique_ptr<ChatAudioSystem>()> sCreateBackEnd;

    bool InitState() const { return mInitState; }
    const std::string& LocalPath() const { return mLocalPath; }
    ChatAudioSystem* BackEnd() const { return mChatAudioSystem.get(); }

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;

    void Init(int userId, Engine::MonoBehaviour* behaviour);
    int UnInit();
    int GetMicState();
    int StartRecord(const std::string& fileName);
    int StopRecord();
    int CancelRecord();
    int GetMicVolume();
    int SetMicVolume(int v);
    int GetAudioLength(const std::optional<std::string>& fileName);
    int GetAudioSize(const std::optional<std::string>& fileName);
    int PlayAudio(const std::optional<std::string>& fileName);
    int StopAudio(const std::string& fileName);
    int UpLoad(const std::string& filePath);
    std::optional<std::string> DownLoad(const std::string& fileUrl, const std::optional<std::string>& fileName);
    int SetRecordMaxLength(int maxLength);
    // Null for a null or empty name, and for one that is not a plain file name.
    std::optional<std::string> GetFilePath(const std::optional<std::string>& fileName);

private:
    // The base until the component wakes (scripts may call an inactive one).
    std::unique_ptr<ChatAudioSystem> mChatAudioSystem = std::make_unique<ChatAudioSystem>();
    std::string mStringBuilder;
    bool mInitState = false;
    std::string mLocalPath = Engine::Application::persistentDataPath();
};

}  // namespace Tarvik
