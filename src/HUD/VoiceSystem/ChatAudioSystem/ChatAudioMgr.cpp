/*
 * Guards a voice-message back-end behind one flag, mInitState, and turns bare message names into
 * file paths. Awake picks the back-end, Init sets the flag from the back-end's answer, and most
 * calls are forwarded only while it is set. The base back-end refuses Init, so with it the guarded
 * calls keep giving their fallback values. UnInit and OnDestroy clear the flag before they shut
 * the back-end down.
 */
#include "HUD/VoiceSystem/ChatAudioSystem/ChatAudioMgr.h"

#include "platform/core/Application.h"
#include "platform/core/Debug.h"

namespace Tarvik {

// Without a factory the base back-end made by the member initialiser stays in place. A factory
// must return a real object, since the calls below use the pointer without a null check.
void ChatAudioMgr::Awake() {
    Singleton::Awake();
    if (sCreateBackEnd) mChatAudioSystem = sCreateBackEnd();
    // Room for typical paths up front, so GetFilePath can reuse one buffer without growing it.
    mStringBuilder.reserve(100);
    mLocalPath = Engine::Application::persistentDataPath();
}

void ChatAudioMgr::Update() {
    if (mInitState) mChatAudioSystem->Update();
}

void ChatAudioMgr::OnApplicationPause(bool pause) {
    if (mInitState) mChatAudioSystem->OnApplicationPause(pause);
}

// Destroy reaches the back-end only if it is still initialised; after UnInit there is nothing left
// to do here.
void ChatAudioMgr::OnDestroy() {
    Singleton::OnDestroy();
    if (mInitState) {
        mInitState = false;
        mChatAudioSystem->Destroy();
    }
}

// A repeated call while initialised is ignored, even with another userId. After a refusal or an
// UnInit it may be called again.
void ChatAudioMgr::Init(int userId, Engine::MonoBehaviour* behaviour) {
    if (mInitState) return;
    mInitState = mChatAudioSystem->Init(userId, behaviour);
    Engine::Debug::Log(std::string("ChatAudioSystem Init state -> ") + (mInitState ? "True" : "False"));
}

// Not guarded by the flag: the back-end's Uninit runs and its result is returned even if Init
// never succeeded.
int ChatAudioMgr::UnInit() {
    mInitState = false;
    return mChatAudioSystem->Uninit();
}

int ChatAudioMgr::GetMicState() { return mInitState ? mChatAudioSystem->GetMicState() : kNotAvailable; }
int ChatAudioMgr::StartRecord(const std::string& fileName) {
    return mInitState ? mChatAudioSystem->StartRecord(fileName) : kNotAvailable;
}
int ChatAudioMgr::StopRecord() { return mInitState ? mChatAudioSystem->StopRecord() : kNotAvailable; }
int ChatAudioMgr::CancelRecord() { return mInitState ? mChatAudioSystem->CancelRecord() : kNotAvailable; }
// The volume pair skips the flag and asks the back-end directly; the base one answers -1.
int ChatAudioMgr::GetMicVolume() { return mChatAudioSystem->GetMicVolume(); }
int ChatAudioMgr::SetMicVolume(int v) { return mChatAudioSystem->SetMicVolume(v); }

// Gives 0, not kNotAvailable, when uninitialised or when the name is unusable, so a caller can
// treat the result as a length.
int ChatAudioMgr::GetAudioLength(const std::optional<std::string>& fileName) {
    if (!mInitState) return 0;
    auto path = GetFilePath(fileName);
    return path ? mChatAudioSystem->GetAudioLength(*path) : 0;
}

int ChatAudioMgr::GetAudioSize(const std::optional<std::string>& fileName) {
    if (!mInitState) return 0;
    auto path = GetFilePath(fileName);
    return path ? mChatAudioSystem->GetAudioSize(*path) : 0;
}

int ChatAudioMgr::PlayAudio(const std::optional<std::string>& fileName) {
    if (!mInitState) return kNotAvailable;
    auto path = GetFilePath(fileName);
    return path ? mChatAudioSystem->PlayAudio(*path) : kNotAvailable;
}

int ChatAudioMgr::StopAudio(const std::string& fileName) {
    return mInitState ? mChatAudioSystem->StopAudio(fileName) : kNotAvailable;
}

int ChatAudioMgr::UpLoad(const std::string& filePath) {
    return mInitState ? mChatAudioSystem->UpLoad(filePath) : kNotAvailable;
}

// An empty optional means the download was not attempted; otherwise the back-end's own string is
// passed on, even if it is empty.
std::optional<std::string> ChatAudioMgr::DownLoad(const std::string& fileUrl, const std::optional<std::string>& fileName) {
    if (!mInitState) return std::nullopt;
    auto path = GetFilePath(fileName);
    if (!path) return std::nullopt;
    return mChatAudioSystem->DownLoad(fileUrl, *path);
}

// Zero and negative lengths are refused before the back-end sees them.
int ChatAudioMgr::SetRecordMaxLength(int maxLength) {
    if (!mInitState || maxLength <= 0) return kNotAvailable;
    return mChatAudioSystem->SetMaxLength(maxLength);
}

// With a local path of /data, the name a1 gives /data/a1.voice. The result is a copy, so the next
// call may overwrite the shared buffer.
std::optional<std::string> ChatAudioMgr::GetFilePath(const std::optional<std::string>& fileName) {
    if (!fileName || fileName->empty() || *fileName == "." || *fileName == "..") return std::nullopt;
    // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the
    // string would end before it. Refusing both slashes keeps the file directly inside the local
    // path, so ../a1 is rejected.
    if (fileName->find_first_of(std::string("/\\\0", 3)) != std::string::npos) return std::nullopt;
    mStringBuilder.clear();
    mStringBuilder.append(mLocalPath).append("/").append(*fileName).append(".voice");
    return mStringBuilder;
}

}  // namespace Tarvik
