// Opening and closing the audio engine that the main dialog owns. The dialog opens it as
// the last step of its initialisation and closes it when its window is destroyed; in
// between only the sweep worker uses the handles.
//
// Both run on the dialog thread while no worker exists. Every engine result goes into
// engine.m_result and through checkAudioResult; the first failure shows its box and ends
// the sequence, which catches every exception in one place.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioEngineMembers.h"
#include "audio/MessageSink.h"
#include "engine/AudioEngine.h"

namespace quorvel {

// Oldest engine version the program works with.
inline constexpr unsigned int kRequiredEngineVersion = 0x40302;

// Where the engine sends its sound. The program always uses the default (the system's
// output device); tests choose no sound or a WAV writer. Each value that differs from its
// default is applied right after the system is created, before the version check:
// output through setOutput, sampleRate through setSoftwareFormat, blockFrames and
// blockCount together through setDSPBufferSize (give both or neither), and the file's
// format and length through setFileFormat. The command-line renderer writes its file
// through the offline writer with all of them.
struct AudioOutputChoice {
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    std::string wavPath;  // the file of FMOD_OUTPUTTYPE_WAVWRITER and _WAVWRITER_NRT
    int sampleRate = 0;
    unsigned int blockFrames = 0;
    int blockCount = 0;
    // The writers' sample format and the offline writer's frame limit (0: none), both
    // through setFileFormat, applied only when one differs from its default.
    FMOD_SOUND_FORMAT fileFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    unsigned long long fileFrames = 0;
    // The WAV file's cue points (frames), through setFileCues when there are any.
    std::vector<unsigned long long> fileCues{};
    // The noise's seed, given to System::setRandomSeed after init and before the
    // oscillator is created, when `seeded`; otherwise the engine's default sequences.
    bool seeded = false;
    unsigned long long seed = 0;
};

// The version box's text: "Error!  You are using an old version of FMOD %08x.  This
// program requires %08x\n" (lower-case hex, eight digits).
std::string formatVersionError(unsigned int engineVersion, unsigned int requiredVersion);

// Creates the system, reads its version into m_engineVersion, refuses one older than
// kRequiredEngineVersion (version box, no engine step after it), initialises it with 32
// channels, creates the oscillator into m_oscillator and sets its rate to 440 Hz.
// Returns false when a step failed: exactly one box has been shown, and whatever the
// earlier steps created is left in `engine` for closeAudioEngine. m_channel is not touched.
bool openAudioEngine(AudioEngineMembers& engine, MessageSink& sink, const AudioOutputChoice& choice = {});

// Releases the oscillator, closes the system and releases it. The first failure shows its
// box and skips the remaining steps. Runs over whatever a failed open left: releasing and
// closing null handles succeed and do nothing, so a failed open followed by this close
// shows one box in total. Call it once, and only when no worker runs.
void closeAudioEngine(AudioEngineMembers& engine, MessageSink& sink);

}  // namespace quorvel
