// The one check that every engine result of the open and close sequences passes through.
#pragma once

#include <exception>
#include <string>

#include "audio/MessageSink.h"
#include "engine/AudioEngine.h"

namespace quorvel {

// Thrown once a failure's box has been shown, to leave the rest of a sequence. The
// sequences catch it (and everything else) in one place and look at nothing in it;
// value() is 1 from checkAudioResult and 22 from the open sequence's version check.
class AudioFailure : public std::exception {
public:
    explicit AudioFailure(int value) noexcept : m_value(value) {}
    int value() const noexcept { return m_value; }
    const char* what() const noexcept override { return "audio engine step failed"; }

private:
    int m_value;
};

// The error box's text: "FMOD error! (%d) %s\n" with the result as a signed decimal and
// FMOD_ErrorString's text for it. Independent of the locale.
std::string formatAudioError(FMOD_RESULT result);

// Returns at once for FMOD_OK. Otherwise shows formatAudioError(result) through
// sink.showAudioError and throws AudioFailure(1). Dialog thread only.
void checkAudioResult(FMOD_RESULT result, MessageSink& sink);

}  // namespace quorvel
