/*
 * Forwards the recorded buffer while a shared translator exists, and answers true for the frame
 * whether or not one does.
 */
#include "HUD/VoiceSystem/VoiceSystem/AudioFrameObserver.h"

#include "HUD/VoiceSystem/VoiceTranslateRealtime/VoiceTranslateRealTime.h"

namespace Tarvik {

bool AudioFrameObserver::OnRecordAudioFrame(const std::string&, const Engine::Voice::AudioFrame& audioFrame) {
    if (auto translator = VoiceTranslateRealTime::Shared()) translator->PushByte(audioFrame.buffer);
    return true;
}

}  // namespace Tarvik
