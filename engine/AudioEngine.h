// Quorvel's audio engine: a system that mixes oscillator DSPs played on channels
// into an output (the default sound device, nothing, or a sound file).
//
// Threads: one thread at a time calls the engine (the UI thread while opening and
// closing, the sweep worker in between). The output's own thread (the sound library's
// callback, or the writer's thread) mixes from the last set of values that
// System::update published; it never blocks, allocates or fails.
//
// Null handles: calling a member function through a null pointer is undefined
// behaviour, so wherever a handle may be null, call the free form below
// (FMOD_System_Close(system) rather than system->close()). Releasing or closing a
// null handle returns FMOD_OK and does nothing; every other call on a null handle
// returns FMOD_ERR_INVALID_HANDLE.
//
// Stale handles: a call on a DSP or channel whose system was released (or closed,
// for channels), or on a released DSP or system, returns FMOD_ERR_INVALID_HANDLE
// and never crashes: the engine keeps the memory of its objects for the life of
// the process. Once a new object has taken over a released one's memory, the old
// handle reaches the new object, so drop handles when releasing.
//
// Releasing the system closes it and releases its DSPs. Closing it stops the
// output and frees its channels; its DSPs live on, and a later init plays them.
// On the real-time outputs, close and DSP::release first ramp whatever may still
// sound down to silence and wait for it to reach the output (at most 100 ms), so
// that nothing clicks.
#pragma once

#include <cstdint>

using FMOD_RESULT = std::int32_t;

inline constexpr FMOD_RESULT FMOD_OK = 0;
inline constexpr FMOD_RESULT FMOD_ERR_UNINITIALIZED = 29;     // a call that needs init before it
inline constexpr FMOD_RESULT FMOD_ERR_INITIALIZED = 30;       // a call that must come before init
inline constexpr FMOD_RESULT FMOD_ERR_INVALID_HANDLE = 32;    // null or released object
inline constexpr FMOD_RESULT FMOD_ERR_INVALID_PARAM = 33;     // a value out of range, or not finite
inline constexpr FMOD_RESULT FMOD_ERR_MEMORY = 36;            // memory or resources ran out
inline constexpr FMOD_RESULT FMOD_ERR_OUTPUT_ALLOCATED = 47;  // the output device is in use
inline constexpr FMOD_RESULT FMOD_ERR_OUTPUT_CREATEBUFFER = 48;
inline constexpr FMOD_RESULT FMOD_ERR_OUTPUT_INIT = 51;       // the output device cannot be opened
inline constexpr FMOD_RESULT FMOD_ERR_PLUGIN_MISSING = 56;    // unknown DSP or output type
inline constexpr FMOD_RESULT FMOD_ERR_FILE_BAD = 19;          // the WAV file cannot be written
inline constexpr FMOD_RESULT FMOD_ERR_CHANNEL_ALLOC = 15;     // no free channel

// Version reported by System::getVersion: 0x00MMmmpp.
inline constexpr unsigned int FMOD_VERSION = 0x00040400;

enum FMOD_OUTPUTTYPE : int {
    FMOD_OUTPUTTYPE_AUTODETECT = 0,    // the system's default output device (reopened when it goes away)
    FMOD_OUTPUTTYPE_NOSOUND = 1,       // mixes in real time, discards the result
    FMOD_OUTPUTTYPE_WAVWRITER = 2,     // mixes in real time into a WAV file (init's driver data: the path)
    FMOD_OUTPUTTYPE_WAVWRITER_NRT = 3, // each update mixes exactly one block into the WAV file
};

// Sample formats of the writers' files (System::setFileFormat).
enum FMOD_SOUND_FORMAT : int {
    FMOD_SOUND_FORMAT_PCM16 = 2,     // 16-bit integers, TPDF dithered
    FMOD_SOUND_FORMAT_PCM24 = 3,     // 24-bit integers, TPDF dithered
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,  // 32-bit floats, the default
};

enum FMOD_DSP_TYPE : int {
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,
    FMOD_DSP_TYPE_OSCILLATOR = 2,
};

// Oscillator parameters. Type: 0 sine, 1 square, 2 sawtooth, 4 triangle, 5 white noise,
// 6 pink noise, 7 brown noise. White noise is uniform, RMS -4.77 dBFS; pink and brown
// noise fall 3.01 and 6.02 dB per octave, have no DC, and play at -18 dBFS RMS (a
// 10-minute peak near -4 dBFS, full scale 8 times the RMS). A type change is crossfaded
// over 1.5 ms once the oscillator has played.
// Rate: Hz, 0 to 22000 (the noises ignore it).
inline constexpr int FMOD_DSP_OSCILLATOR_TYPE = 0;
inline constexpr int FMOD_DSP_OSCILLATOR_RATE = 1;

// Channel ids for System::playDSP.
inline constexpr int FMOD_CHANNEL_FREE = -1;   // pick a free channel
inline constexpr int FMOD_CHANNEL_REUSE = -2;  // reuse *channel if it holds one, else pick a free one

using FMOD_INITFLAGS = unsigned int;
inline constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

namespace FMOD {

class Channel;
class DSP;

// The engine. Created by FMOD_System_Create; configured (setOutput, setSoftwareFormat,
// setDSPBufferSize) before init; destroyed by release.
class System {
public:
    FMOD_RESULT getVersion(unsigned int* version);

    // Before init.
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    // Mix rate in Hz for the outputs that have no device (8000 to 192000; default 48000).
    // The device output uses the device's default rate.
    FMOD_RESULT setSoftwareFormat(int sampleRate);
    // Frames per mix block (16 to 8192) and blocks of device buffering (1 to 16).
    FMOD_RESULT setDSPBufferSize(unsigned int blockFrames, int blockCount);
    // The writers' files: the sample format, and for the offline writer the frames
    // after which it writes no more (0: no limit; the block that reaches the limit is
    // cut there, later updates write nothing). The path's extension picks the
    // container: ".flac" FLAC (integer formats only; init fails with float), anything
    // else WAV, which becomes RF64 once it passes 4 GiB.
    FMOD_RESULT setFileFormat(FMOD_SOUND_FORMAT format, unsigned long long maxFrames = 0);
    // The writers' cue points: a WAV file gets a cue point at each of these frames
    // (copied; at most 100000, each below 2^31). Only where the file is known to stay
    // plain WAV, that is on the offline writer with a frame limit that keeps it under
    // 4 GiB; FLAC and RF64 files get none. count 0 clears them.
    FMOD_RESULT setFileCues(const unsigned long long* frames, int count);

    // maxChannels 1 to 4093; flags FMOD_INIT_NORMAL; extraDriverData the file's path
    // (a const char*) for the writer outputs, otherwise unused.
    FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
    FMOD_RESULT close();
    FMOD_RESULT release();

    // Publishes every change made since the last update to the mixer as one set.
    // Lock-free. With FMOD_OUTPUTTYPE_WAVWRITER_NRT it also mixes one block.
    // Channel::setPaused, Channel::stop and DSP::release publish at once as well
    // (mixing nothing), so a pause is heard even when no update follows it.
    FMOD_RESULT update();

    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT playDSP(int channelId, DSP* dsp, bool paused, Channel** channel);

    FMOD_RESULT getSoftwareFormat(int* sampleRate);

    // Seeds the noise (white, pink, brown) of every oscillator DSP created after this
    // call, and of this system's DSPs at its next init: each starts its sequences from
    // `seed`, so two runs that make the same calls with the same seed render the same
    // samples, bit for bit. Without a seed every DSP plays the engine's default
    // sequences, which are the same run after run too. Any time, on any output.
    FMOD_RESULT setRandomSeed(unsigned long long seed);

    System(const System&) = delete;
    System& operator=(const System&) = delete;

protected:
    // Only the engine makes and destroys these (it derives its own objects from them).
    System() = default;
    ~System() = default;
};

// One voice of the mixer. Owned by the system; never freed by the program.
class Channel {
public:
    FMOD_RESULT setVolume(float volume);  // 0..1; above 1 is clamped to 1
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPaused(bool paused);   // takes effect at once (see System::update)
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setPan(float pan);        // -1 (left only) .. 0 (both at the set level) .. +1 (right only)
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT getFrequency(float* frequency);  // the real mix rate, Hz
    // Gains of the two output channels after volume and pan, each -1..1 (default 1, 1):
    // (1, 0) left only, (0, 1) right only, (1, -1) the right channel the left's negative.
    // Changes ramp like volume changes. Reset to (1, 1) by each play.
    FMOD_RESULT setOutputLevels(float left, float right);
    FMOD_RESULT stop();

    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

protected:
    // Only the engine makes and destroys these (it derives its own objects from them).
    Channel() = default;
    ~Channel() = default;
};

// A sound source. Created by System::createDSPByType; destroyed by release.
class DSP {
public:
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value);
    FMOD_RESULT release();

    DSP(const DSP&) = delete;
    DSP& operator=(const DSP&) = delete;

protected:
    // Only the engine makes and destroys these (it derives its own objects from them).
    DSP() = default;
    ~DSP() = default;
};

}  // namespace FMOD

// Creates a system. *system receives the handle (null on failure).
FMOD_RESULT FMOD_System_Create(FMOD::System** system);

// Null-safe free forms of every member call.
FMOD_RESULT FMOD_System_GetVersion(FMOD::System* system, unsigned int* version);
FMOD_RESULT FMOD_System_SetOutput(FMOD::System* system, FMOD_OUTPUTTYPE output);
FMOD_RESULT FMOD_System_SetSoftwareFormat(FMOD::System* system, int sampleRate);
FMOD_RESULT FMOD_System_GetSoftwareFormat(FMOD::System* system, int* sampleRate);
FMOD_RESULT FMOD_System_SetDSPBufferSize(FMOD::System* system, unsigned int blockFrames, int blockCount);
FMOD_RESULT FMOD_System_SetFileFormat(FMOD::System* system, FMOD_SOUND_FORMAT format, unsigned long long maxFrames);
FMOD_RESULT FMOD_System_SetFileCues(FMOD::System* system, const unsigned long long* frames, int count);
FMOD_RESULT FMOD_System_Init(FMOD::System* system, int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
FMOD_RESULT FMOD_System_Close(FMOD::System* system);
FMOD_RESULT FMOD_System_Release(FMOD::System* system);
FMOD_RESULT FMOD_System_Update(FMOD::System* system);
FMOD_RESULT FMOD_System_CreateDSPByType(FMOD::System* system, FMOD_DSP_TYPE type, FMOD::DSP** dsp);
FMOD_RESULT FMOD_System_PlayDSP(FMOD::System* system, int channelId, FMOD::DSP* dsp, bool paused, FMOD::Channel** channel);
FMOD_RESULT FMOD_System_SetRandomSeed(FMOD::System* system, unsigned long long seed);

FMOD_RESULT FMOD_Channel_SetVolume(FMOD::Channel* channel, float volume);
FMOD_RESULT FMOD_Channel_GetVolume(FMOD::Channel* channel, float* volume);
FMOD_RESULT FMOD_Channel_SetPaused(FMOD::Channel* channel, bool paused);
FMOD_RESULT FMOD_Channel_GetPaused(FMOD::Channel* channel, bool* paused);
FMOD_RESULT FMOD_Channel_SetPan(FMOD::Channel* channel, float pan);
FMOD_RESULT FMOD_Channel_GetPan(FMOD::Channel* channel, float* pan);
FMOD_RESULT FMOD_Channel_GetFrequency(FMOD::Channel* channel, float* frequency);
FMOD_RESULT FMOD_Channel_Stop(FMOD::Channel* channel);
FMOD_RESULT FMOD_Channel_SetOutputLevels(FMOD::Channel* channel, float left, float right);

FMOD_RESULT FMOD_DSP_SetParameter(FMOD::DSP* dsp, int index, float value);
FMOD_RESULT FMOD_DSP_GetParameter(FMOD::DSP* dsp, int index, float* value);
FMOD_RESULT FMOD_DSP_Release(FMOD::DSP* dsp);
