/*
 * Creates a session in its initial state: not initialised, SoloAmbient, inactive.
 */
#include "platform/audio/AudioSession.h"

namespace platform::audio {

std::shared_ptr<AudioSession> AudioSession::CreateDefault() { return std::make_shared<AudioSession>(); }

}  // namespace platform::audio
