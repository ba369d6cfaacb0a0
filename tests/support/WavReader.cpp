#include "WavReader.h"

#include <sndfile.h>

#include <filesystem>
#include <string_view>

namespace quorvel::testsupport {

namespace {

std::string containerName(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX: return "wav";  // the plain and the extensible header alike
    case SF_FORMAT_RF64: return "rf64";
    case SF_FORMAT_FLAC: return "flac";
    default: return "other";
    }
}

std::string encodingName(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT: return "f32";
    case SF_FORMAT_PCM_16: return "s16";
    case SF_FORMAT_PCM_24: return "s24";
    case SF_FORMAT_PCM_32: return "s32";
    default: return "other";
    }
}

int bytesPerSample(const std::string& encoding) {
    if (encoding == "s16") return 2;
    if (encoding == "s24") return 3;
    if (encoding == "f32" || encoding == "s32") return 4;
    return 0;
}

// libsndfile reads a file whose sizes disagree with its length all the same: it
// notes each size that it had to cut in its log as "... (should be ...)", and takes
// a size left at zero as no data. So the sizes agree when the log notes nothing and,
// for the uncompressed containers, the samples found fill the file but for a header.
bool headerSizesAgree(SNDFILE* file, const WavData& wav, sf_count_t frames, std::uintmax_t fileBytes,
                      std::string* why) {
    char text[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, text, sizeof text);
    if (std::string_view(text).find("should be") != std::string_view::npos) {
        *why = text;
        return false;
    }
    const int width = bytesPerSample(wav.encoding);
    if ((wav.container == "wav" || wav.container == "rf64") && width > 0) {
        constexpr std::uintmax_t kLargestHeader = 1024;
        const auto dataBytes = static_cast<std::uintmax_t>(frames) * static_cast<std::uintmax_t>(wav.channels) *
                               static_cast<std::uintmax_t>(width);
        if (dataBytes > fileBytes || fileBytes - dataBytes > kLargestHeader) {
            *why = std::to_string(dataBytes) + " bytes of samples in a file of " + std::to_string(fileBytes) + "\n" + text;
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<float> WavData::channel(int index) const {
    std::vector<float> out;
    if (index < 0 || index >= channels) {
        return out;
    }
    out.reserve(frames());
    for (std::size_t i = static_cast<std::size_t>(index); i < samples.size(); i += static_cast<std::size_t>(channels)) {
        out.push_back(samples[i]);
    }
    return out;
}

std::optional<WavData> readWav(const std::string& path, std::string* error, DataSize dataSize) {
    auto fail = [error](std::string why) -> std::optional<WavData> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return fail(path + ": " + sf_strerror(nullptr));
    }
    WavData wav;
    wav.sampleRate = info.samplerate;
    wav.channels = info.channels;
    wav.container = containerName(info.format);
    wav.encoding = encodingName(info.format);
    std::string why;
    std::error_code sizeError;
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, sizeError);
    if (dataSize == DataSize::Exact && (sizeError || !headerSizesAgree(file, wav, info.frames, fileBytes, &why))) {
        sf_close(file);
        return fail(path + ": the header's sizes do not fit the file: " + why);
    }
    // PCM reads as value / 2^(bits-1), so a written step comes back exactly.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const auto wanted = static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels);
    wav.samples.resize(wanted);
    const sf_count_t got = wanted > 0 ? sf_readf_float(file, wav.samples.data(), info.frames) : 0;
    sf_close(file);
    if (got != info.frames) {
        if (dataSize == DataSize::Exact) {
            return fail(path + ": " + std::to_string(got) + " of " + std::to_string(info.frames) + " frames read");
        }
        wav.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
    }
    return wav;
}

}  // namespace quorvel::testsupport
