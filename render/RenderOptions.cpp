#include "render/RenderOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "res/ResourceIds.h"
#include "res/ToneTemplate.h"
#include "res/VersionInfo.h"
#include "sweep/NumberReader.h"

namespace quorvel::render {

namespace {

// The names of the waveform and mode lists' items, in list order: the index is the
// settings' waveform and mode.
constexpr std::array<const char*, 5> kWaveformNames{"sine", "square", "sawtooth", "triangle", "noise"};
constexpr std::array<const char*, 3> kModeNames{"smooth", "stepped", "constant"};

// The longest file written: a day at 192 kHz is well inside it.
constexpr double kMaxFrames = 1e12;

struct Refusal {
    std::string message;
};

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The number of `text` by the dialog's reading rule, refused unless the number is
// the whole text.
float wholeNumber(const char* option, const std::string& text) {
    const std::optional<float> value = readNumber(text);
    const std::size_t length = numberLength(text);
    if (!value) {
        throw Refusal{std::string(option) + ": " + inQuotes(text) + " is not a number"};
    }
    if (length != text.size()) {
        throw Refusal{std::string(option) + ": " + inQuotes(text) + " is not a number: it ends at " +
                      inQuotes(std::string_view(text).substr(length))};
    }
    return *value;
}

// --seed: decimal digits only, up to 2^64 - 1 (no sign, no spaces, no exponent).
std::uint64_t wholeSeed(const std::string& text) {
    const Refusal refused{"--seed: " + inQuotes(text) + " is not a whole number from 0 to 18446744073709551615"};
    if (text.empty() || text.size() > 20) throw refused;
    std::uint64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') throw refused;
        const std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
        if (value > (UINT64_MAX - digit) / 10) throw refused;
        value = value * 10 + digit;
    }
    return value;
}

int indexOf(std::string_view name, const auto& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string names(const auto& list) {
    std::string out;
    for (const char* name : list) {
        out += out.empty() ? "" : "|";
        out += name;
    }
    return out;
}

}  // namespace

ControlStates initialControlStates() {
    ControlStates c;
    for (const res::InitialContent& content : res::toneInitialContents()) {
        std::string text;
        if (content.kind == res::InitialContent::Kind::Items) {
            text = content.selected >= 0 && static_cast<std::size_t>(content.selected) < content.items.size()
                       ? content.items[static_cast<std::size_t>(content.selected)]
                       : "";
        } else if (content.kind == res::InitialContent::Kind::Text) {
            text = content.text;
        }
        switch (content.id) {
        case res::IDC_WAVEFORM: c.waveformIndex = std::max(0, content.selected); break;
        case res::IDC_LEVEL: c.level = text; break;
        case res::IDC_SAMPLE_RATE: c.sampleRate = text; break;
        case res::IDC_PAN: c.pan = text; break;
        case res::IDC_CHANGE_MODE: c.modeIndex = std::max(0, content.selected); break;
        case res::IDC_CYCLIC: c.cyclicChecked = content.checked; break;
        case res::IDC_FREQ_FROM: c.freqFrom = text; break;
        case res::IDC_FREQ_TO: c.freqTo = text; break;
        case res::IDC_DURATION: c.duration = text; break;
        case res::IDC_DIPS: c.dipsChecked = content.checked; break;
        case res::IDC_DIP_LEVEL: c.dipLevel = text; break;
        case res::IDC_DIP_SPACING: c.dipSpacing = text; break;
        case res::IDC_DIP_WIDTH: c.dipWidth = text; break;
        case res::IDC_STEP_BY_TIME: c.stepByTimeChecked = content.checked; break;
        case res::IDC_STEP_TIME: c.stepTime = text; break;
        case res::IDC_STEP_FREQ: c.stepFreq = text; break;
        default: break;
        }
    }
    return c;
}

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    ControlStates c = initialControlStates();
    std::string waveform = kWaveformNames[static_cast<std::size_t>(c.waveformIndex)];
    std::string mode = kModeNames[static_cast<std::size_t>(c.modeIndex)];
    std::string length;
    std::string format;
    std::string output;
    std::string seed;
    bool quiet = false;

    CLI::App app{"Writes Quorvel's tones and sweeps to a sound file: the dialog's settings, schedule and engine, "
                 "rendered faster than real time.",
                 "quorvel-render"};
    app.set_version_flag("--version", std::string("quorvel-render ") + QUORVEL_VERSION_TEXT);
    app.get_formatter()->column_width(30);
    app.footer(
        "Every option starts at the text that the dialog's control shows when it opens; numbers are read as the "
        "dialog reads them and must be the whole text. Cyclic sweeps and constant tones need --length.\n\n"
        "Examples:\n"
        "  quorvel-render --no-cyclic --from 20 --to 20000 --duration 10 --rate 48000 --format s24 sweep.wav\n"
        "  quorvel-render --mode constant --from 1000 --level 10 --length 30 --format s16 cal-1k-20dBFS.wav\n"
        "  quorvel-render --mode stepped --step-freq 500 --from 500 --to 8500 --duration 16 --no-cyclic --format s16 steps.flac");

    app.add_option("OUTPUT", output, "The file to write: .wav (RF64 past 4 GiB) or .flac")->required()->type_name("FILE");
    app.add_option("--waveform", waveform, "Форма сигнала: " + names(kWaveformNames))
        ->check(CLI::IsMember(std::vector<std::string>(kWaveformNames.begin(), kWaveformNames.end())))
        ->type_name("NAME")->capture_default_str();
    app.add_option("--level", c.level, "Уровень сигнала, %")->type_name("PERCENT")->capture_default_str();
    app.add_option("--pan", c.pan, "Сдвиг (pan), -1 (left) to 1 (right)")->type_name("PAN")->capture_default_str();
    app.add_option("--mode", mode, "Изменение частоты: " + names(kModeNames))
        ->check(CLI::IsMember(std::vector<std::string>(kModeNames.begin(), kModeNames.end())))
        ->type_name("NAME")->capture_default_str();
    app.add_option("--from", c.freqFrom, "Частота от, Гц: the start frequency (the constant tone's frequency)")
        ->type_name("HZ")->capture_default_str();
    app.add_option("--to", c.freqTo, "Частота до, Гц: the end frequency")->type_name("HZ")->capture_default_str();
    app.add_option("--duration", c.duration, "За время, сек: the time of one sweep, s")->type_name("SECONDS")->capture_default_str();
    app.add_flag("--cyclic,!--no-cyclic", c.cyclicChecked,
                 std::string("Циклически: repeat the sweep (default: ") + (c.cyclicChecked ? "on" : "off") + ")");
    app.add_flag("--dips,!--no-dips", c.dipsChecked,
                 std::string("Генерировать провалы: dips in smooth sweeps (default: ") + (c.dipsChecked ? "on" : "off") +
                     ")");
    app.add_option("--dip-level", c.dipLevel, "До уровня, %: the level inside a dip")->type_name("PERCENT")->capture_default_str();
    app.add_option("--dip-spacing", c.dipSpacing, "С шагом частот, Гц: a dip at every multiple of this")
        ->type_name("HZ")->capture_default_str();
    app.add_option("--dip-width", c.dipWidth, "Область провала +/-, Гц: the full width of each dip")
        ->type_name("HZ")->capture_default_str();
    CLI::Option* stepTime =
        app.add_option("--step-time", c.stepTime, "Ступеньки с шагом времени, мс: steps of this time (the default kind)")
            ->type_name("MS")->capture_default_str();
    CLI::Option* stepFreq =
        app.add_option("--step-freq", c.stepFreq, "Ступеньки с шагом частоты, Гц: steps of this height instead")
            ->type_name("HZ")->capture_default_str();
    stepTime->excludes(stepFreq);
    app.add_option("--length", length,
                   "The file's length, s (default: one sweep's duration; required for cyclic sweeps and constant tones)")
        ->type_name("SECONDS");
    app.add_option("--rate", c.sampleRate, "Частота оцифровки, Гц: the file's sample rate and the engine's mix rate")
        ->type_name("HZ")->capture_default_str();
    app.add_option("--format", format, "Samples: f32 (the default for WAV), s16 or s24 (the default for FLAC); "
                                       "s16 and s24 are TPDF dithered")
        ->check(CLI::IsMember({"f32", "s16", "s24"}))
        ->type_name("FORMAT");
    CLI::Option* seedOption = app.add_option("--seed", seed,
                   "Starts the noise from seed N (0 to 18446744073709551615): two renders with the same settings "
                   "and seed are the same bit for bit, and another seed gives other noise. Without it the noise "
                   "is the engine's own sequence, the same on every run")
        ->type_name("N");
    app.add_flag("-q,--quiet", quiet, "No progress bar");

    try {
        // CLI11 wants argv in reverse order without the program's name.
        std::vector<std::string> rest(args.rbegin(), args.rend());
        if (!rest.empty()) {
            rest.pop_back();
        }
        app.parse(rest);
    } catch (const CLI::CallForHelp&) {
        result.action = CommandLine::Action::Help;
        result.text = app.help();
        return result;
    } catch (const CLI::CallForAllHelp&) {
        result.action = CommandLine::Action::Help;
        result.text = app.help();
        return result;
    } catch (const CLI::CallForVersion& version) {
        result.action = CommandLine::Action::Version;
        result.text = std::string(version.what()) + "\n";
        return result;
    } catch (const CLI::ParseError& error) {
        result.text = oneLine(error.what());
        return result;
    }

    try {
        c.waveformIndex = indexOf(waveform, kWaveformNames);
        c.modeIndex = indexOf(mode, kModeNames);
        c.stepByTimeExists = true;
        if (stepFreq->count() > 0) {
            c.stepByTimeChecked = false;
        } else if (stepTime->count() > 0) {
            c.stepByTimeChecked = true;
        }
        // Every number is checked, the defaults included, so that each text reaches the
        // settings by the dialog's rules and none falls back to a value never typed.
        const std::pair<const char*, const std::string*> numbers[] = {
            {"--level", &c.level},           {"--rate", &c.sampleRate},     {"--pan", &c.pan},
            {"--from", &c.freqFrom},         {"--to", &c.freqTo},           {"--duration", &c.duration},
            {"--dip-level", &c.dipLevel},    {"--dip-spacing", &c.dipSpacing}, {"--dip-width", &c.dipWidth},
            {"--step-time", &c.stepTime},    {"--step-freq", &c.stepFreq},
        };
        for (const auto& [option, text] : numbers) {
            wholeNumber(option, *text);
        }

        RenderJob& job = result.job;
        job.settings = fillSweepSettings(c);
        job.quiet = quiet;
        job.output = output;
        if (seedOption->count() > 0) {
            job.seed = wholeSeed(seed);
            job.seeded = true;
        }

        const double rate = job.settings.sampleRate;
        if (!(rate >= 1.0 && rate <= 1e9) || std::floor(rate) != rate) {
            throw Refusal{"--rate: " + inQuotes(c.sampleRate) + " is not a whole number of hertz"};
        }
        job.sampleRate = static_cast<int>(rate);

        const std::string ext = lowerExtension(output);
        if (ext != ".wav" && ext != ".flac") {
            throw Refusal{"OUTPUT: " + inQuotes(output) + " must end in .wav or .flac"};
        }
        const bool flac = ext == ".flac";
        if (format.empty()) {
            format = flac ? "s24" : "f32";
        }
        if (flac && format == "f32") {
            throw Refusal{"--format: FLAC holds integer samples only; give s16 or s24"};
        }
        job.format = format == "s16" ? FMOD_SOUND_FORMAT_PCM16
                     : format == "s24" ? FMOD_SOUND_FORMAT_PCM24
                                       : FMOD_SOUND_FORMAT_PCMFLOAT;

        double seconds = 0.0;
        const char* lengthOption = "--length";
        if (!length.empty()) {
            seconds = wholeNumber("--length", length);
        } else if (job.settings.mode == static_cast<std::int32_t>(SweepMode::Constant)) {
            throw Refusal{"--length: a constant tone never ends; give the file's length in seconds"};
        } else if (job.settings.cyclic != 0) {
            throw Refusal{"--length: a cyclic sweep never ends; give the file's length in seconds, or --no-cyclic"};
        } else {
            seconds = job.settings.duration;
            lengthOption = "--duration";
        }
        const double frames = std::round(seconds * rate);
        if (!(frames >= 1.0)) {
            throw Refusal{std::string(lengthOption) + ": the file would hold no sound; give a length above 0 s"};
        }
        if (!(frames <= kMaxFrames)) {
            throw Refusal{std::string(lengthOption) + ": too long for one file"};
        }
        job.frames = static_cast<std::uint64_t>(frames);
    } catch (const Refusal& refusal) {
        result.text = refusal.message;
        return result;
    }
    result.action = CommandLine::Action::Render;
    return result;
}

}  // namespace quorvel::render
