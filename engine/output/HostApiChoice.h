// Which of PortAudio's host APIs plays the default output, and how much latency a
// stream asks for. Pure functions of what PortAudio reports, so that they are tested
// without a sound device.
#pragma once

#include <portaudio.h>

#include <span>

namespace quorvel::engine {

// One host API as PortAudio lists it: its type and its default output device
// (paNoDevice when it has none).
struct HostApiEntry {
    PaHostApiTypeId type;
    PaDeviceIndex defaultOutputDevice;
};

// The host API types this platform prefers for the default output, best first. On
// Windows: WASAPI (shared mode), which calls back once per period, then DirectSound,
// with MME last, since MME asks for audio in bursts of several blocks. Elsewhere the
// list is empty and PortAudio's own default stands.
std::span<const PaHostApiTypeId> preferredHostApis() noexcept;

// The output device to open: the default output device of the first type in
// `preference` that `apis` holds with a default output device, whatever the order of
// `apis`; `fallback` when no preferred type has one.
PaDeviceIndex chooseOutputDevice(std::span<const HostApiEntry> apis,
                                 std::span<const PaHostApiTypeId> preference,
                                 PaDeviceIndex fallback) noexcept;

// The latency to ask of the device for `blocks` blocks of `blockFrames` frames at
// `rate`, never less than the device's default low output latency (a host API
// underruns below it: MME's is about 90 ms).
double outputLatency(int blocks, int blockFrames, double rate, double deviceLowLatency) noexcept;

// chooseOutputDevice over the host APIs PortAudio has opened, with this platform's
// preference and PortAudio's default output as the fallback. PortAudio must be
// initialised.
PaDeviceIndex defaultOutputDevice();

}  // namespace quorvel::engine
