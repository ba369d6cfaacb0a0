/*
 * Sets, reads and releases an oscillator DSP through its type and rate parameters. The member
 * functions forward to the FMOD_DSP functions, whose bodies run under guarded. A set value stays
 * pending until the system next publishes, while a get returns it right away.
 */
#include <cmath>

#include "engine/AudioEngine.h"
#include "engine/EngineHooks.h"
#include "engine/EngineObjects.h"

using FMOD::testing::Call;
using namespace quorvel::engine;

namespace {

constexpr float kMaxRate = 22000.0f;

}  // namespace

FMOD_RESULT FMOD::DSP::setParameter(int index, float value) { return FMOD_DSP_SetParameter(this, index, value); }
FMOD_RESULT FMOD::DSP::getParameter(int index, float* value) { return FMOD_DSP_GetParameter(this, index, value); }
FMOD_RESULT FMOD::DSP::release() { return FMOD_DSP_Release(this); }

FMOD_RESULT FMOD_DSP_SetParameter(FMOD::DSP* dsp, int index, float value) {
    return guarded(Call::DSPSetParameter, impl(dsp), [&](DspImpl* d) {
        if (index == FMOD_DSP_OSCILLATOR_TYPE) {
            // Exactly one of the type codes, as a float: 3.0, 1.5 or NaN are refused.
            if (!(value >= 0.0f && value <= 7.0f)) {
                return FMOD_ERR_INVALID_PARAM;
            }
            // The range test has to come first: converting NaN or a float too large for int is
            // undefined behaviour.
            const int code = static_cast<int>(value);
            // 1.5 is cut to 1 and fails the comparison; 3.0 survives it, so isOscillatorType has
            // to refuse it.
            if (static_cast<float>(code) != value || !isOscillatorType(code)) {
                return FMOD_ERR_INVALID_PARAM;
            }
            d->m_type = code;
        } else if (index == FMOD_DSP_OSCILLATOR_RATE) {
            if (!(value >= 0.0f && value <= kMaxRate)) {  // NaN fails too
                return FMOD_ERR_INVALID_PARAM;
            }
            d->m_rate = value;
        } else {
            return FMOD_ERR_INVALID_PARAM;
        }
        // Reached only when a value was stored; a refused one returns earlier and changes nothing.
        d->m_system->touch();
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_DSP_GetParameter(FMOD::DSP* dsp, int index, float* value) {
    return guarded(Call::DSPGetParameter, impl(dsp), [&](DspImpl* d) {
        if (!value) {
            return FMOD_ERR_INVALID_PARAM;
        }
        if (index == FMOD_DSP_OSCILLATOR_TYPE) {
            *value = static_cast<float>(d->m_type);
        } else if (index == FMOD_DSP_OSCILLATOR_RATE) {
            *value = d->m_rate;
        } else {
            return FMOD_ERR_INVALID_PARAM;
        }
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_DSP_Release(FMOD::DSP* dsp) {
    // The last argument makes releasing a null handle succeed; an already released one still gives
    // FMOD_ERR_INVALID_HANDLE.
    return guarded(Call::DSPRelease, impl(dsp), [](DspImpl* d) { return d->m_system->doReleaseDSP(d); }, FMOD_OK);
}
