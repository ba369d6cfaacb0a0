// The outputs without a device: the no-sound clock, the real-time writer and the
// offline writer. The writers' files go through SoundFileWriter (libsndfile).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/output/Output.h"
#include "engine/output/SoundFileWriter.h"

namespace quorvel::engine {

namespace {

constexpr int kDefaultBlockFrames = 256;

// What the outputs without a device share: the mix rate, one block's buffer and,
// for the writers, the sound file. Opening allocates the block and opens the file.
class BlockOutput : public Output {
public:
    double rate() const noexcept override { return m_rate; }
    int blockFrames() const noexcept override { return m_blockFrames; }

protected:
    // `cues` are written only by a writer that knows the file's length (`knownFrames`).
    FMOD_RESULT openBlocks(const OutputConfig& config, bool toFile, std::uint64_t knownFrames = 0) {
        m_rate = config.softwareRate;
        m_blockFrames = config.blockFrames > 0 ? config.blockFrames : kDefaultBlockFrames;
        if (toFile) {
            if (!config.path) {
                return FMOD_ERR_INVALID_PARAM;
            }
            const std::vector<std::uint64_t>* cues = knownFrames > 0 ? config.cues : nullptr;
            if (!m_file.open(config.path, m_rate, config.encoding, cues, knownFrames)) {
                return FMOD_ERR_FILE_BAD;
            }
        }
        try {
            m_block.assign(static_cast<std::size_t>(m_blockFrames) * 2, 0.0f);
        } catch (const std::bad_alloc&) {
            return FMOD_ERR_MEMORY;
        }
        return FMOD_OK;
    }

    int m_rate = 48000;
    int m_blockFrames = kDefaultBlockFrames;
    std::vector<float> m_block;
    SoundFileWriter m_file;
};

// Mixes one block per block period on its own thread, paced by the steady clock,
// and hands it to the file when there is one. A late thread catches up, so the
// frames mixed follow the elapsed time; after a stall of more than a second it
// starts its clock afresh instead of bursting.
class ClockedOutput final : public BlockOutput {
public:
    explicit ClockedOutput(bool toFile) : m_toFile(toFile) {}
    ~ClockedOutput() override { stop(); }

    FMOD_RESULT open(const OutputConfig& config) override { return openBlocks(config, m_toFile); }

    FMOD_RESULT start(Mixer& mixer) override {
        m_stop = false;
        m_writeFailed.store(false, std::memory_order_relaxed);
        try {
            m_thread = std::thread([this, &mixer] { run(mixer); });
        } catch (const std::system_error&) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        return FMOD_OK;
    }

    FMOD_RESULT stop() override {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_all();
            m_thread.join();
        }
        bool ok = !m_writeFailed.load(std::memory_order_relaxed);
        if (m_file.isOpen()) {
            ok = m_file.finish() && ok;
        }
        return ok ? FMOD_OK : FMOD_ERR_FILE_BAD;
    }

private:
    void run(Mixer& mixer) {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(m_blockFrames / static_cast<double>(m_rate)));
        auto next = Clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            lock.unlock();
            mixer.mix(m_block.data(), m_blockFrames);
            if (m_toFile && !m_file.write(m_block.data(), m_blockFrames)) {
                m_writeFailed.store(true, std::memory_order_relaxed);
            }
            next += period;
            const auto now = Clock::now();
            if (now - next > std::chrono::seconds(1)) {
                next = now;
            }
            lock.lock();
            // A block that is due already is mixed at once, without a wait: a timed
            // wait is a call into the system even when its time has passed, and one
            // per block kept a late thread from ever catching up on a busy machine.
            if (next > now) {
                m_wake.wait_until(lock, next, [this] { return m_stop; });
            }
        }
    }

    const bool m_toFile;
    std::thread m_thread;
    std::mutex m_mutex;  // only for the thread's sleep and its stop flag
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_writeFailed{false};
};

// Mixes exactly one block into the file at each update, on the caller's thread.
class OfflineWavOutput final : public BlockOutput {
public:
    ~OfflineWavOutput() override { stop(); }

    FMOD_RESULT open(const OutputConfig& config) override {
        m_maxFrames = config.maxFrames;
        return openBlocks(config, true, m_maxFrames);
    }

    FMOD_RESULT start(Mixer& mixer) override {
        m_mixer = &mixer;
        return FMOD_OK;
    }

    FMOD_RESULT stop() override {
        m_mixer = nullptr;
        if (!m_file.isOpen()) {
            return FMOD_OK;
        }
        return m_file.finish() ? FMOD_OK : FMOD_ERR_FILE_BAD;
    }

    FMOD_RESULT afterUpdate() noexcept override {
        if (!m_mixer) {
            return FMOD_OK;
        }
        m_mixer->mix(m_block.data(), m_blockFrames);
        int frames = m_blockFrames;
        if (m_maxFrames > 0) {
            const std::uint64_t room = m_maxFrames - std::min(m_maxFrames, m_file.framesWritten());
            frames = static_cast<int>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(frames)));
            if (frames == 0) {
                return FMOD_OK;
            }
        }
        return m_file.write(m_block.data(), frames) ? FMOD_OK : FMOD_ERR_FILE_BAD;
    }

private:
    Mixer* m_mixer = nullptr;
    std::uint64_t m_maxFrames = 0;
};

}  // namespace

std::unique_ptr<Output> makeNoSoundOutput() { return std::make_unique<ClockedOutput>(false); }
std::unique_ptr<Output> makeWavWriterOutput() { return std::make_unique<ClockedOutput>(true); }
std::unique_ptr<Output> makeWavWriterNrtOutput() { return std::make_unique<OfflineWavOutput>(); }

}  // namespace quorvel::engine
