#pragma once
// The voice-message back-end base: every operation answers "not available" (-1, or "" for a download). No
// recording back-end ships.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Tarvik {

class ChatAudioSystem {
public:
    virtual ~ChatAudioSystem() = default;

    // A component a back-end may use for frame-stepped work (the base does not).
    Engine::Ref<Engine::MonoBehaviour> mBehaviour;

    virtual bool Init(int /*userId*/, Engine::MonoBehaviour* /*behaviour*/) { return false; }
    virtual int Uninit() { return -1; }
    virtual int GetMicState() { return -1; }
    virtual int StartRecord(const std::string& /*fileName*/) { return -1; }
    virtual int StopRecord() { return -1; }
    virtual int CancelRecord() { return -1; }
    virtual int GetMicVolume() { return -1; }
    virtual int SetMicVolume(int /*v*/) { return -1; }
    virtual int GetAudioLength(const std::string& /*filePath*/) { return -1; }
    virtual int GetAudioSize(const std::string& /*filePath*/) { return -1; }
    virtual int PlayAudio(const std::string& /*filePath*/) { return -1; }
    virtual int StopAudio(const std::string& /*filePath*/) { return -1; }
    virtual int UpLoad(const std::string& /*filePath*/) { return -1; }
    virtual std::string DownLoad(const std::string& /*fileUrl*/, const std::string& /*filePath*/) { return ""; }
    virtual int SetMaxLength(int /*maxLength*/) { return -1; }
    virtual void Update() {}
    virtual void OnApplicationPause(bool /*bPause*/) {}
    virtual void Destroy() {}
};

}  // namespace Tarvik
