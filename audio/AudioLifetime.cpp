#include "audio/AudioLifetime.h"

#include <charconv>

#include "audio/ResultCheck.h"

namespace quorvel {
namespace {

constexpr int kMaxChannels = 32;
constexpr float kOpenRate = 440.0f;

void appendHex8(std::string& text, unsigned int value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    text.append(static_cast<std::size_t>(digits + sizeof digits - end), '0');
    text.append(digits, end);
}

bool writesWav(FMOD_OUTPUTTYPE output) {
    return output == FMOD_OUTPUTTYPE_WAVWRITER || output == FMOD_OUTPUTTYPE_WAVWRITER_NRT;
}

}  // namespace

std::string formatVersionError(unsigned int engineVersion, unsigned int requiredVersion) {
    std::string text = "Error!  You are using an old version of FMOD ";
    appendHex8(text, engineVersion);
    text += ".  This program requires ";
    appendHex8(text, requiredVersion);
    text += '\n';
    return text;
}

bool openAudioEngine(AudioEngineMembers& engine, MessageSink& sink, const AudioOutputChoice& choice) {
    // The free forms are used throughout: they are the engine's null-safe calls, so no step
    // depends on an earlier one having written its handle.
    try {
        engine.m_result = FMOD_System_Create(&engine.m_system);
        checkAudioResult(engine.m_result, sink);

        if (choice.output != FMOD_OUTPUTTYPE_AUTODETECT) {
            engine.m_result = FMOD_System_SetOutput(engine.m_system, choice.output);
            checkAudioResult(engine.m_result, sink);
        }
        if (choice.sampleRate != 0) {
            engine.m_result = FMOD_System_SetSoftwareFormat(engine.m_system, choice.sampleRate);
            checkAudioResult(engine.m_result, sink);
        }
        if (choice.blockFrames != 0 || choice.blockCount != 0) {
            engine.m_result = FMOD_System_SetDSPBufferSize(engine.m_system, choice.blockFrames, choice.blockCount);
            checkAudioResult(engine.m_result, sink);
        }
        if (choice.fileFormat != FMOD_SOUND_FORMAT_PCMFLOAT || choice.fileFrames != 0) {
            engine.m_result = FMOD_System_SetFileFormat(engine.m_system, choice.fileFormat, choice.fileFrames);
            checkAudioResult(engine.m_result, sink);
        }
        if (!choice.fileCues.empty()) {
            engine.m_result = FMOD_System_SetFileCues(engine.m_system, choice.fileCues.data(),
                                                      static_cast<int>(choice.fileCues.size()));
            checkAudioResult(engine.m_result, sink);
        }

        engine.m_result = FMOD_System_GetVersion(engine.m_system, &engine.m_engineVersion);
        checkAudioResult(engine.m_result, sink);

        if (engine.m_engineVersion < kRequiredEngineVersion) {
            sink.showVersionError(formatVersionError(engine.m_engineVersion, kRequiredEngineVersion));
            throw AudioFailure(22);
        }

        // The writer outputs take the file's path as driver data; the engine only reads it.
        void* driverData = writesWav(choice.output) ? const_cast<char*>(choice.wavPath.c_str()) : nullptr;
        engine.m_result = FMOD_System_Init(engine.m_system, kMaxChannels, FMOD_INIT_NORMAL, driverData);
        checkAudioResult(engine.m_result, sink);

        if (choice.seeded) {
            engine.m_result = FMOD_System_SetRandomSeed(engine.m_system, choice.seed);
            checkAudioResult(engine.m_result, sink);
        }

        engine.m_result = FMOD_System_CreateDSPByType(engine.m_system, FMOD_DSP_TYPE_OSCILLATOR, &engine.m_oscillator);
        checkAudioResult(engine.m_result, sink);

        engine.m_result = FMOD_DSP_SetParameter(engine.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, kOpenRate);
        checkAudioResult(engine.m_result, sink);
    } catch (...) {
        // The failure's box has been shown; the dialog ends with -1.
        return false;
    }
    return true;
}

void closeAudioEngine(AudioEngineMembers& engine, MessageSink& sink) {
    try {
        engine.m_result = FMOD_DSP_Release(engine.m_oscillator);
        checkAudioResult(engine.m_result, sink);

        engine.m_result = FMOD_System_Close(engine.m_system);
        checkAudioResult(engine.m_result, sink);

        engine.m_result = FMOD_System_Release(engine.m_system);
        checkAudioResult(engine.m_result, sink);
    } catch (...) {
        // The failure's box has been shown; the window's destruction goes on all the same,
        // and nothing is retried.
    }
    // The handles keep their old values, dangling once released. That is safe: this runs in
    // the window's destruction, after the worker has ended, and nothing uses them again.
}

}  // namespace quorvel
