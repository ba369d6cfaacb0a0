// Fuzz target: a random sequence of engine calls, with hostile values, null and stale
// handles, never crashes, answers null handles as documented, returns only the
// engine's own codes, reads back values in their ranges, and renders nothing but
// finite samples within [-1, 1].
//
// Every system plays into the offline WAV writer, into a file held in memory (one per
// init); the files are read back once every system of the input has been released.
// The device and the real-time outputs are never chosen: they would tie the run to a
// sound server and to the clock.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/AudioEngine.h"
#include "engine/dsp/WavetableBank.h"
#include "support/WavReader.h"

namespace {

using quorvel::fuzz::ByteReader;
using quorvel::fuzz::fail;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const float kHostileFloats[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, 4.0f, 5.0f, 1.5f, 440.0f, 11025.0f, 22000.0f,
    22000.002f, 24000.0f, 96000.0f, 1e30f, -1e30f, kInf, -kInf, kNaN, -kNaN,
    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::min(), 6.0f, 7.0f,
};
const int kHostileInts[] = {
    0, 1, -1, 2, 15, 16, 31, 32, 255, 256, 4093, 4094, 7999, 8000, 8192, 8193, 44100, 192000, 192001,
    std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
};
const int kChannelIds[] = {FMOD_CHANNEL_FREE, FMOD_CHANNEL_REUSE, 0, 1, 31, 4092, 4093, -3,
                           std::numeric_limits<int>::min()};
// Never the device or a real-time output.
const int kOutputs[] = {FMOD_OUTPUTTYPE_WAVWRITER_NRT, -1, 4, 99, std::numeric_limits<int>::min()};
const int kDspTypes[] = {FMOD_DSP_TYPE_OSCILLATOR, FMOD_DSP_TYPE_MIXER, FMOD_DSP_TYPE_UNKNOWN, 99, -1};

const FMOD_RESULT kEngineCodes[] = {
    FMOD_OK, FMOD_ERR_UNINITIALIZED, FMOD_ERR_INITIALIZED, FMOD_ERR_INVALID_HANDLE, FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_MEMORY, FMOD_ERR_OUTPUT_ALLOCATED, FMOD_ERR_OUTPUT_CREATEBUFFER, FMOD_ERR_OUTPUT_INIT,
    FMOD_ERR_PLUGIN_MISSING, FMOD_ERR_FILE_BAD, FMOD_ERR_CHANNEL_ALLOC,
};

constexpr int kSlots = 4;
constexpr int kMaxFiles = 6;
constexpr int kMaxUpdates = 48;
constexpr int kMaxDsps = 8;

float hostileFloat(ByteReader& in)
{
    if (in.byte() & 1) return in.pick(kHostileFloats);
    std::uint32_t bits = in.u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int hostileInt(ByteReader& in)
{
    if (in.byte() & 1) return in.pick(kHostileInts);
    return static_cast<int>(in.u32());
}

// The result of a call made through a handle that may be null: a null handle is
// answered with `nullCode` (FMOD_OK for close and release), and every result is one
// of the engine's codes.
FMOD_RESULT checked(const char* call, const void* handle, FMOD_RESULT result,
                    FMOD_RESULT nullCode = FMOD_ERR_INVALID_HANDLE)
{
    if (!handle && result != nullCode) {
        fail((std::string(call) + " on a null handle returned " + std::to_string(result)).c_str());
    }
    for (FMOD_RESULT code : kEngineCodes) {
        if (result == code) return result;
    }
    fail((std::string(call) + " returned the unknown code " + std::to_string(result)).c_str());
}

void expectInRange(const char* what, float value, float low, float high)
{
    if (!(value >= low && value <= high)) {
        fail((std::string(what) + " read back as " + std::to_string(value)).c_str());
    }
}

// The WAV files, each a memory file reached through its /proc path.
struct MemoryFiles {
    std::vector<int> fds;

    ~MemoryFiles()
    {
        for (int fd : fds) close(fd);
    }

    // A fresh file's path, or an empty string when the input has used its share.
    std::string create()
    {
        if (fds.size() >= kMaxFiles) return {};
        const int fd = memfd_create("quorvel-fuzz.wav", 0);
        if (fd < 0) fail("memfd_create failed");
        fds.push_back(fd);
        return "/proc/self/fd/" + std::to_string(fd);
    }
};

// A finished float32 stereo WAV file whose header agrees with its length, and every
// sample of its data finite and within [-1, 1].
void checkWav(int fd)
{
    if (lseek(fd, 0, SEEK_END) <= 0) return;  // an init that failed before writing anything
    std::string error;
    const auto wav = quorvel::testsupport::readWav("/proc/self/fd/" + std::to_string(fd), &error);
    if (!wav) fail(("a WAV file does not read back: " + error).c_str());
    if (wav->container != "wav" || wav->encoding != "f32" || wav->channels != 2) {
        fail("a WAV file is not float32 stereo");
    }
    for (float sample : wav->samples) {
        if (!std::isfinite(sample)) fail("the engine rendered a sample that is not finite");
        if (std::fabs(sample) > 1.0f) fail("the engine rendered a sample beyond full scale");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The shared wavetables are built once per process, at their first use; building
    // them here keeps that from counting against the first input's time limit.
    quorvel::engine::WavetableBank::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    MemoryFiles files;
    FMOD::System* systems[kSlots] = {};
    FMOD::DSP* dsps[kSlots] = {};
    FMOD::Channel* channels[kSlots] = {};
    std::vector<FMOD::System*> created;
    int updates = 0;
    int dspsCreated = 0;

    while (!in.empty()) {
        const int op = in.byte() % 19;
        FMOD::System*& system = systems[in.byte() % kSlots];
        FMOD::DSP*& dsp = dsps[in.byte() % kSlots];
        FMOD::Channel*& channel = channels[in.byte() % kSlots];
        switch (op) {
        case 0: {  // a new system in the slot; the old handle is kept nowhere but in `created`
            if (created.size() >= 8) break;
            if (checked("System_Create", &system, FMOD_System_Create(&system)) != FMOD_OK) break;
            created.push_back(system);
            checked("System_SetOutput", system, FMOD_System_SetOutput(system, FMOD_OUTPUTTYPE_WAVWRITER_NRT));
            break;
        }
        case 1:
            checked("System_SetOutput", system,
                    FMOD_System_SetOutput(system, static_cast<FMOD_OUTPUTTYPE>(in.pick(kOutputs))));
            break;
        case 2:
            checked("System_SetSoftwareFormat", system, FMOD_System_SetSoftwareFormat(system, hostileInt(in)));
            break;
        case 3: {
            const auto frames = static_cast<unsigned int>(hostileInt(in));
            checked("System_SetDSPBufferSize", system, FMOD_System_SetDSPBufferSize(system, frames, hostileInt(in)));
            break;
        }
        case 4: {
            const int maxChannels = hostileInt(in);
            const std::uint8_t pathKind = in.byte() % 4;
            std::string path = pathKind == 0 ? std::string("/nonexistent-dir/quorvel.wav")
                               : pathKind == 1 ? std::string()
                                               : files.create();
            void* driverData = path.empty() ? nullptr : path.data();
            checked("System_Init", system, FMOD_System_Init(system, maxChannels, FMOD_INIT_NORMAL, driverData));
            break;
        }
        case 5:
            checked("System_Close", system, FMOD_System_Close(system), FMOD_OK);
            break;
        case 6:
            checked("System_Release", system, FMOD_System_Release(system), FMOD_OK);
            break;
        case 7: {
            const int count = 1 + in.byte() % 4;
            for (int i = 0; i < count && updates < kMaxUpdates; ++i, ++updates) {
                checked("System_Update", system, FMOD_System_Update(system));
            }
            break;
        }
        case 8:
            // The old DSP of the slot may play on; the cap bounds what an update renders.
            if (dspsCreated++ >= kMaxDsps) break;
            checked("System_CreateDSPByType", system,
                    FMOD_System_CreateDSPByType(system, static_cast<FMOD_DSP_TYPE>(in.pick(kDspTypes)), &dsp));
            break;
        case 9: {
            const int channelId = in.pick(kChannelIds);
            const bool paused = in.byte() & 1;
            FMOD::Channel** slot = (in.byte() & 3) == 0 ? nullptr : &channel;
            checked("System_PlayDSP", system, FMOD_System_PlayDSP(system, channelId, dsp, paused, slot));
            break;
        }
        case 10: {
            const int index = in.pick(kHostileInts) % 3;
            checked("DSP_SetParameter", dsp, FMOD_DSP_SetParameter(dsp, index, hostileFloat(in)));
            break;
        }
        case 11: {
            float value = 0.0f;
            if (checked("DSP_GetParameter", dsp, FMOD_DSP_GetParameter(dsp, FMOD_DSP_OSCILLATOR_RATE, &value)) == FMOD_OK) {
                expectInRange("the oscillator rate", value, 0.0f, 22000.0f);
            }
            if (checked("DSP_GetParameter", dsp, FMOD_DSP_GetParameter(dsp, FMOD_DSP_OSCILLATOR_TYPE, &value)) == FMOD_OK &&
                !(value == 0.0f || value == 1.0f || value == 2.0f || (value >= 4.0f && value <= 7.0f && value == std::floor(value)))) {
                fail("the oscillator type read back as no type code");
            }
            break;
        }
        case 12:
            checked("DSP_Release", dsp, FMOD_DSP_Release(dsp), FMOD_OK);
            break;
        case 13:
            checked("Channel_SetVolume", channel, FMOD_Channel_SetVolume(channel, hostileFloat(in)));
            break;
        case 14:
            checked("Channel_SetPaused", channel, FMOD_Channel_SetPaused(channel, in.byte() & 1));
            break;
        case 15:
            checked("Channel_SetPan", channel, FMOD_Channel_SetPan(channel, hostileFloat(in)));
            break;
        case 16:
            checked("Channel_Stop", channel, FMOD_Channel_Stop(channel));
            break;
        case 17: {
            float value = 0.0f;
            bool paused = false;
            if (checked("Channel_GetVolume", channel, FMOD_Channel_GetVolume(channel, &value)) == FMOD_OK) {
                expectInRange("the channel volume", value, 0.0f, 1.0f);
            }
            if (checked("Channel_GetPan", channel, FMOD_Channel_GetPan(channel, &value)) == FMOD_OK) {
                expectInRange("the channel pan", value, -1.0f, 1.0f);
            }
            if (checked("Channel_GetFrequency", channel, FMOD_Channel_GetFrequency(channel, &value)) == FMOD_OK) {
                expectInRange("the channel frequency", value, 8000.0f, 192000.0f);
            }
            checked("Channel_GetPaused", channel, FMOD_Channel_GetPaused(channel, &paused));
            break;
        }
        case 18: {
            int rate = 0;
            unsigned int version = 0;
            if (checked("System_GetSoftwareFormat", system, FMOD_System_GetSoftwareFormat(system, &rate)) == FMOD_OK &&
                (rate < 8000 || rate > 192000)) {
                fail("the software format read back out of range");
            }
            if (checked("System_GetVersion", system, FMOD_System_GetVersion(system, &version)) == FMOD_OK &&
                version != FMOD_VERSION) {
                fail("getVersion reported another version");
            }
            break;
        }
        }
    }

    // Every system of this input goes, which finishes its file. A handle released
    // twice (or reaching an object released already) answers as a stale handle.
    for (FMOD::System* system : created) {
        const FMOD_RESULT result = FMOD_System_Release(system);
        if (result != FMOD_OK && result != FMOD_ERR_INVALID_HANDLE) {
            fail(("releasing a system at the end returned " + std::to_string(result)).c_str());
        }
    }
    for (int fd : files.fds) checkWav(fd);
    return 0;
}
