/*
 * Gathers PortAudio's host APIs into plain entries, then picks an output device by walking the
 * platform's preference list; the latency arithmetic stands apart and makes no PortAudio call.
 */
#include "engine/output/HostApiChoice.h"

#include <array>
#include <vector>

namespace quorvel::engine {

std::span<const PaHostApiTypeId> preferredHostApis() noexcept {
#ifdef _WIN32
    // Static, because the returned span only points at the array and must outlive the call.
    static constexpr std::array<PaHostApiTypeId, 3> kPreference{paWASAPI, paDirectSound, paMME};
    return kPreference;
#else
    return {};
#endif
}

PaDeviceIndex chooseOutputDevice(std::span<const HostApiEntry> apis,
                                 std::span<const PaHostApiTypeId> preference,
                                 PaDeviceIndex fallback) noexcept {
    // Preference is the outer loop, so its order beats the order of the entries.
    for (const PaHostApiTypeId wanted : preference) {
        for (const HostApiEntry& api : apis) {
            if (api.type == wanted && api.defaultOutputDevice != paNoDevice) {
                return api.defaultOutputDevice;
            }
        }
    }
    return fallback;
}

double outputLatency(int blocks, int blockFrames, double rate, double deviceLowLatency) noexcept {
    // Two blocks of 256 at 48000 Hz give about 0.0107 s; a device low of 0.09 wins.
    const double asked = blocks * static_cast<double>(blockFrames) / rate;
    return asked < deviceLowLatency ? deviceLowLatency : asked;
}

PaDeviceIndex defaultOutputDevice() {
    std::vector<HostApiEntry> apis;
    const PaHostApiIndex count = Pa_GetHostApiCount();
    // A negative count, PortAudio's error code, skips the loop and leaves the fallback.
    for (PaHostApiIndex i = 0; i < count; ++i) {
        if (const PaHostApiInfo* info = Pa_GetHostApiInfo(i)) {
            apis.push_back(HostApiEntry{info->type, info->defaultOutputDevice});
        }
    }
    return chooseOutputDevice(apis, preferredHostApis(), Pa_GetDefaultOutputDevice());
}

}  // namespace quorvel::engine
