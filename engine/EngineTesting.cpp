/*
 * Keeps process-wide test settings: one slot per Call value with a call counter and a failure to
 * inject, plus a few overrides. The functions in FMOD::testing write this state, and those in
 * quorvel::engine::hooks count calls and read the settings back. All of it is accessed with
 * relaxed atomics, so each access is indivisible but nothing orders one variable against another.
 * Settings belong to no single system and last until they are changed or reset.
 */
#include "engine/EngineTesting.h"

#include <atomic>

#include "engine/EngineHooks.h"
#include "engine/EngineObjects.h"

namespace FMOD::testing {

namespace {

struct Hook {
    std::atomic<int> count{0};
    std::atomic<FMOD_RESULT> code{FMOD_OK};
    std::atomic<int> times{0};  // negative: every call; positive: that many more
};

Hook g_hooks[static_cast<int>(Call::Count)];
// A separate flag marks the override, so every number, 0 included, can be reported.
std::atomic<bool> g_versionSet{false};
std::atomic<unsigned int> g_version{0};
std::atomic<DeviceLibrary> g_deviceLibrary{DeviceLibrary::BuildDefault};
std::atomic<bool> g_outputLost{false};

Hook& hook(Call call) { return g_hooks[static_cast<int>(call)]; }

}  // namespace

// A later call replaces the earlier setting instead of adding to it. FMOD_OK as the code, or 0 as
// the times, turns injection off for that call.
void failCall(Call call, FMOD_RESULT code, int times) {
    Hook& h = hook(call);
    h.times.store(times, std::memory_order_relaxed);
    h.code.store(code, std::memory_order_relaxed);
}

void reportVersion(unsigned int version) {
    g_version.store(version, std::memory_order_relaxed);
    g_versionSet.store(true, std::memory_order_relaxed);
}

void useDeviceLibrary(DeviceLibrary library) { g_deviceLibrary.store(library, std::memory_order_relaxed); }

void reportOutputLost(bool lost) { g_outputLost.store(lost, std::memory_order_relaxed); }

bool hasDeviceLibrary(DeviceLibrary library) {
#if QUORVEL_HAVE_PULSE
    (void)library;
    return true;
#else
    return library != DeviceLibrary::Pulse;
#endif
}

int callCount(Call call) { return hook(call).count.load(std::memory_order_relaxed); }

void reset() {
    for (Hook& h : g_hooks) {
        h.count.store(0, std::memory_order_relaxed);
        h.code.store(FMOD_OK, std::memory_order_relaxed);
        h.times.store(0, std::memory_order_relaxed);
    }
    // g_version keeps its old number, which version() ignores while the flag is down.
    g_versionSet.store(false, std::memory_order_relaxed);
    g_deviceLibrary.store(DeviceLibrary::BuildDefault, std::memory_order_relaxed);
    g_outputLost.store(false, std::memory_order_relaxed);
}

std::uint64_t mixedFrames(FMOD::System* system) {
    auto* s = quorvel::engine::impl(system);
    return s && s->m_alive ? s->mixedFrames() : 0;
}

int rampFrames(FMOD::System* system) {
    auto* s = quorvel::engine::impl(system);
    return s && s->m_alive ? s->rampFrames() : 0;
}

}  // namespace FMOD::testing

namespace quorvel::engine::hooks {

void count(FMOD::testing::Call call) noexcept {
    FMOD::testing::hook(call).count.fetch_add(1, std::memory_order_relaxed);
}

FMOD_RESULT injected(FMOD::testing::Call call) noexcept {
    auto& h = FMOD::testing::hook(call);
    const FMOD_RESULT code = h.code.load(std::memory_order_relaxed);
    if (code == FMOD_OK) {
        return FMOD_OK;
    }
    int times = h.times.load(std::memory_order_relaxed);
    // A negative count is not used up, so the failure lasts until failCall or reset changes it.
    if (times < 0) {
        return code;
    }
    // With times at 2, two calls take it to 1 and then 0 and get the code; the third gets FMOD_OK.
    // The exchange makes concurrent callers use up separate failures. When it fails it reloads
    // times, so the loop ends once others have taken the rest.
    while (times > 0) {
        if (h.times.compare_exchange_weak(times, times - 1, std::memory_order_relaxed)) {
            return code;
        }
    }
    return FMOD_OK;
}

FMOD::testing::DeviceLibrary deviceLibrary() noexcept {
    return FMOD::testing::g_deviceLibrary.load(std::memory_order_relaxed);
}

bool outputLostReported() noexcept { return FMOD::testing::g_outputLost.load(std::memory_order_relaxed); }

unsigned int version() noexcept {
    return FMOD::testing::g_versionSet.load(std::memory_order_relaxed)
               ? FMOD::testing::g_version.load(std::memory_order_relaxed)
               : FMOD_VERSION;
}

}  // namespace quorvel::engine::hooks
