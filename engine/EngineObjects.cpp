#include "engine/EngineObjects.h"

namespace quorvel::engine {

// Held through pointers that are never deleted, so that handles stay readable to
// the very end of the process, static destruction included.
Pool<SystemImpl>& systemPool() {
    static auto* pool = new Pool<SystemImpl>;
    return *pool;
}

Pool<ChannelImpl>& channelPool() {
    static auto* pool = new Pool<ChannelImpl>;
    return *pool;
}

Pool<DspImpl>& dspPool() {
    static auto* pool = new Pool<DspImpl>;
    return *pool;
}

void ChannelImpl::resetForPlay() noexcept {
    m_volume = 1.0f;
    m_pan = 0.0f;
    m_outLeft = 1.0f;
    m_outRight = 1.0f;
}

}  // namespace quorvel::engine
