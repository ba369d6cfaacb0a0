/*
 * Turns the command line into a render job, or into a text to print. The control texts start at
 * the dialog template's contents, the parser overwrites those that were given, and
 * fillSweepSettings turns the result into settings, so defaults and typed values take the same
 * path. Spelling and syntax are settled first, by unknownOption and CLI11; then a second stage
 * checks the values and how they combine, and throws a Refusal at the first one it cannot accept.
 * The order matters in that stage: the settings need checked texts, the frame count needs the
 * settings and the rate, and the gap check needs both.
 */
#include "render/RenderOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>

#include "res/ResourceIds.h"
#include "res/ToneTemplate.h"
#include "res/VersionInfo.h"
#include "engine/dsp/Mixer.h"
#include "render/Marks.h"
#include "render/Renderer.h"
#include "render/Suggest.h"
#include "sweep/NumberReader.h"
#include "sweep/SweepDriver.h"

namespace quorvel::render {

namespace {

// The names of the waveform and mode lists' items, in list order: the index is the
// settings' waveform and mode.
constexpr std::array<const char*, 7> kWaveformNames{"sine", "square", "sawtooth", "triangle", "noise", "pink", "brown"};
// The order must match SweepMode, because the index found here is compared with its values and
// becomes the mode.
constexpr std::array<const char*, 5> kModeNames{"smooth", "stepped", "constant", "log", "bands"};
// The order must match RenderJob::Channels, since the index is cast straight to that type.
constexpr std::array<const char*, 4> kChannelNames{"both", "left", "right", "inverted"};

// The band series the Bands mode offers: 1/N octave for these N.
constexpr std::array<int, 6> kStepsPerOctave{1, 2, 3, 6, 12, 24};

// The engine's mix rates (System::setSoftwareFormat).
constexpr int kMinMixRate = 8000;
constexpr int kMaxMixRate = 192000;

// The longest file written: a day at 192 kHz is well inside it.
constexpr double kMaxFrames = 1e12;

// Carries a message from a failed check to the single handler at the end of readCommandLine, which
// makes it the result's text. The helpers that throw it must therefore be called inside that try
// block.
struct Refusal {
    std::string message;
};

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The number of `text` by the dialog's reading rule, refused unless the number is
// the whole text.
float wholeNumber(const char* option, const std::string& text) {
    // Two questions are asked of the same text: what number it starts with, and how many
    // characters that number takes. The second catches trailing characters that the first would
    // let pass.
    const std::optional<float> value = readNumber(text);
    const std::size_t length = numberLength(text);
    if (!value) {
        throw Refusal{std::string(option) + ": " + inQuotes(text) + " is not a number"};
    }
    // If the number in "12x" takes 2 characters of the 3, the text is refused and the message
    // quotes the rest, "x".
    if (length != text.size()) {
        throw Refusal{std::string(option) + ": " + inQuotes(text) + " is not a number: it ends at " +
                      inQuotes(std::string_view(text).substr(length))};
    }
    return *value;
}

// --seed: decimal digits only, up to 2^64 - 1 (no sign, no spaces, no exponent).
std::uint64_t wholeSeed(const std::string& text) {
    const Refusal refused{"--seed: " + inQuotes(text) + " is not a whole number from 0 to 18446744073709551615"};
    // The largest value has 20 digits, so a longer text is refused even when it is only padded
    // with leading zeros. An empty text would otherwise pass the loop and read as 0.
    if (text.empty() || text.size() > 20) throw refused;
    std::uint64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') throw refused;
        const std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently. At value
        // 1844674407370955161 a final 5 gives a limit of exactly that value and passes; a final 6
        // gives a limit one lower and is refused.
        if (value > (UINT64_MAX - digit) / 10) throw refused;
        value = value * 10 + digit;
    }
    return value;
}

// An unknown name gives 0, the same as the first item. The callers pass names that CLI11's
// IsMember check has already accepted, or the defaults taken from the same list.
int indexOf(std::string_view name, const auto& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// Lets "Tone.WAV" match ".wav". The lambda takes unsigned char because tolower is undefined for
// negative values, which a plain char may hold for bytes outside ASCII.
std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Makes a message fit one line: "a\nb\n" becomes "a b ", and then the trailing space goes.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Joins a list for the help text, for example "both|left|right|inverted".
std::string names(const auto& list) {
    std::string out;
    for (const char* name : list) {
        out += out.empty() ? "" : "|";
        out += name;
    }
    return out;
}

// The first argument that names no option, with the nearest option's name when one is
// near, or nothing. Values of the options that take one are skipped, so a value that
// begins with "-" (a negative number) is not taken for an option; everything after
// "--" is positional. CLI11 itself would report an unknown option only after the
// positional arguments, taking its value for the output file.
std::optional<std::string> unknownOption(const std::vector<std::string>& args, CLI::App& app) {
    std::vector<std::string> names;
    std::vector<bool> takesValue;
    for (const CLI::Option* option : app.get_options()) {
        // A flag has a type size of 0; any other size means that the option consumes a value,
        // which the scan below has to step over. The two vectors run in parallel: names[i] and
        // takesValue[i] describe the same spelling.
        const bool value = option->get_type_size_max() != 0;
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
            takesValue.push_back(value);
        }
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
            takesValue.push_back(value);
        }
    }
    auto find = [&](const std::string& name) -> int {
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    };
    // Starts at 1 because args[0] is the program's name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            continue;  // positional, or "-"
        }
        const bool numberLike = arg[1] == '.' || std::isdigit(static_cast<unsigned char>(arg[1]));
        // "-5" or "-.5" is a value and not an option, even where no option came before it to claim
        // it.
        if (numberLike) {
            continue;
        }
        const std::size_t equals = arg.find('=');
        const bool isLong = arg.rfind("--", 0) == 0;
        // A long name ends at "=", and when there is none substr(0, npos) keeps the whole
        // argument. A short name is the dash and one letter, so for "-qx" only "-q" is looked up.
        const std::string name = isLong ? arg.substr(0, equals) : arg.substr(0, 2);
        const int known = find(name);
        if (known < 0) {
            // Only long names are suggested: a single letter is near every other.
            std::vector<std::string> longNames;
            std::copy_if(names.begin(), names.end(), std::back_inserter(longNames),
                         [](const std::string& n) { return n.rfind("--", 0) == 0; });
            const std::string near = isLong ? nearestName(name, longNames) : std::string();
            return name + ": no such option" + (near.empty() ? "" : "; did you mean " + near + "?");
        }
        // "--gap 100" spreads over two arguments, so the second is skipped; "--gap=100" carries
        // its value with it. Without the skip, a value such as "-x" would be reported as an
        // unknown option.
        if (isLong && equals == std::string::npos && takesValue[static_cast<std::size_t>(known)]) {
            // A short option takes the next argument only when it stands alone, since any further
            // characters in the same argument would already be its value.
            ++i;  // its value
        } else if (!isLong && arg.size() == 2 && takesValue[static_cast<std::size_t>(known)]) {
            ++i;
        }
    }
    return std::nullopt;
}

std::string oneDecimal(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string shortNumber(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// Gives the factors for the left and right outputs. Inverted uses the same size with the opposite
// sign on the right. The switch has no default label, so a compiler can warn when a new enumerator
// is not handled; Both leaves the switch and shares the final return.
OutputLevels outputLevelsOf(RenderJob::Channels channels) noexcept {
    switch (channels) {
    case RenderJob::Channels::Left: return {1.0f, 0.0f};
    case RenderJob::Channels::Right: return {0.0f, 1.0f};
    case RenderJob::Channels::Inverted: return {1.0f, -1.0f};
    case RenderJob::Channels::Both: break;
    }
    return {1.0f, 1.0f};
}

// Reads the template's initial contents into the same struct that the options later write to.
// Controls that the switch does not name are passed over, and a field without a matching control
// keeps the value ControlStates gives it.
ControlStates initialControlStates() {
    ControlStates c;
    for (const res::InitialContent& content : res::toneInitialContents()) {
        std::string text;
        if (content.kind == res::InitialContent::Kind::Items) {
            // A list may have no selected item, with a negative index. The range test comes before
            // the indexing and leaves the text empty in that case.
            text = content.selected >= 0 && static_cast<std::size_t>(content.selected) < content.items.size()
                       ? content.items[static_cast<std::size_t>(content.selected)]
                       : "";
        } else if (content.kind == res::InitialContent::Kind::Text) {
            text = content.text;
        }
        switch (content.id) {
        // A list without a selection counts as its first item, because the index is used later to
        // look up a name in an array.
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

// Failures do not leave this function as exceptions of CLI11 or as a Refusal: they come back as
// result.text with the action left at its initial value. The job may be partly filled by then, so
// a caller must look at the action before using it.
CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    ControlStates c = initialControlStates();
    // The lists' items become option names here and are turned back into indices after parsing.
    // The template's selected index must therefore lie inside these arrays.
    std::string waveform = kWaveformNames[static_cast<std::size_t>(c.waveformIndex)];
    std::string mode = kModeNames[static_cast<std::size_t>(c.modeIndex)];
    std::string length;
    std::string format;
    std::string output;
    std::string gap;
    std::string labels;
    std::string channels = kChannelNames[0];
    std::string seed;
    bool quiet = false;

    // The options added below keep references to the local strings and to the fields of c, so
    // these must outlive the parse. An option that is not given leaves its variable at the default
    // already in it.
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
        "  quorvel-render --mode stepped --step-freq 500 --from 500 --to 8500 --duration 16 --no-cyclic --format s16 steps.flac\n"
        "  quorvel-render --mode stepped --from 100 --to 1100 --duration 10 --step-time 1000 --no-cyclic --gap 100 --labels steps.txt steps.wav\n"
        "  quorvel-render --mode log --no-cyclic --from 20 --to 20000 --duration 20 --rate 48000 log-sweep.wav\n"
        "  quorvel-render --mode bands --no-cyclic --from 19.9 --to 20000 --step-time 1000 --rate 48000 thirds.wav\n"
        "  quorvel-render --mode constant --from 440 --length 5 --format s16 - | aplay");

    app.add_option("OUTPUT", output,
                   "The file to write: .wav (RF64 past 4 GiB) or .flac; - writes WAV to standard output "
                   "(rendered whole first, so that a failed render writes nothing there)")
        ->required()->type_name("FILE");
    // capture_default_str stores the variable's present text for the help page, which is why the
    // defaults have to be in place before the options are added.
    app.add_option("--waveform", waveform, "Форма сигнала: " + names(kWaveformNames))
        ->check(CLI::IsMember(std::vector<std::string>(kWaveformNames.begin(), kWaveformNames.end())))
        ->type_name("NAME")->capture_default_str();
    app.add_option("--level", c.level, "Уровень сигнала, %")->type_name("PERCENT")->capture_default_str();
    app.add_option("--pan", c.pan, "Сдвиг (pan), -1 (left) to 1 (right)")->type_name("PAN")->capture_default_str();
    app.add_option("--mode", mode, "Изменение частоты: " + names(kModeNames))
        ->check(CLI::IsMember(std::vector<std::string>(kModeNames.begin(), kModeNames.end())))
        ->type_name("NAME")->capture_default_str();
    std::string stepsPerOctave = std::to_string(kDialogBandsPerOctave);
    app.add_option("--steps-per-octave", stepsPerOctave,
                   "Bands per octave of --mode bands: 1, 2, 3, 6, 12 or 24 (the dialog's \"По третям октавы\" is 3); "
                   "each band's step lasts --step-time")
        ->type_name("N")->capture_default_str();
    app.add_option("--from", c.freqFrom, "Частота от, Гц: the start frequency (the constant tone's frequency)")
        ->type_name("HZ")->capture_default_str();
    app.add_option("--to", c.freqTo, "Частота до, Гц: the end frequency")->type_name("HZ")->capture_default_str();
    app.add_option("--duration", c.duration, "За время, сек: the time of one sweep, s")->type_name("SECONDS")->capture_default_str();
    // Each of a pair is a flag of its own, so that the help shows plain names.
    CLI::Option* cyclicOn = app.add_flag("--cyclic")->description(std::string("Циклически: repeat the sweep") + (c.cyclicChecked ? " (the default)" : ""));
    CLI::Option* cyclicOff = app.add_flag("--no-cyclic")->description(std::string("Play the sweep once") + (c.cyclicChecked ? "" : " (the default)"));
    CLI::Option* dipsOn = app.add_flag("--dips")->description(std::string("Генерировать провалы: dips in smooth sweeps") + (c.dipsChecked ? " (the default)" : ""));
    CLI::Option* dipsOff = app.add_flag("--no-dips")->description(std::string("No dips") + (c.dipsChecked ? "" : " (the default)"));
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
    // Giving both is an error that CLI11 raises during the parse, so the code below never sees the
    // two together.
    stepTime->excludes(stepFreq);
    app.add_option("--length", length,
                   "The file's length, s (default: one sweep's duration, or one pass of the band steps; required for cyclic sweeps "
                   "and constant tones)")
        ->type_name("SECONDS");
    app.add_option("--rate", c.sampleRate, "Частота оцифровки, Гц: the file's sample rate and the engine's mix rate")
        ->type_name("HZ")->capture_default_str();
    app.add_option("--format", format, "Samples: f32 (the default for WAV), s16 or s24 (the default for FLAC); "
                                       "s16 and s24 are TPDF dithered")
        ->check(CLI::IsMember({"f32", "s16", "s24"}))
        ->type_name("FORMAT");
    app.add_option("--gap", gap,
                   "Stepped and band modes: the first MS of every step after the first are silent, faded out and in, "
                   "for meters that must settle. The steps keep their times; the gap is rounded up to whole "
                   "mix blocks of 64 frames, and must be shorter than the step (default: 0, none)")
        ->type_name("MS");
    app.add_option("--labels", labels,
                   "Also write an Audacity label track here (start, end, text; tab-separated, seconds): one label "
                   "per step, per dip, per pass of a sweep, or one for a constant tone, each saying its "
                   "frequency. A WAV file then gets a cue point at each label's start")
        ->type_name("FILE");
    app.add_option("--channels", channels,
                   "both (as the pan sets them), left or right (the other one silent), or inverted (the right "
                   "channel the left's negative, for a polarity check); all but both need --pan 0")
        ->check(CLI::IsMember(std::vector<std::string>(kChannelNames.begin(), kChannelNames.end())))
        ->type_name("NAME")->capture_default_str();
    // The pointer is kept because the count, not the text, tells whether a seed was given.
    CLI::Option* seedOption = app.add_option("--seed", seed,
                   "Starts the noise from seed N (0 to 18446744073709551615): two renders with the same settings "
                   "and seed are the same bit for bit, and another seed gives other noise. Without it the noise "
                   "is the engine's own sequence, the same on every run")
        ->type_name("N");
    app.add_flag("-q,--quiet", quiet, "No progress bar");

    try {
        // Runs before the parser, so a misspelt option wins even over --help: with "--help --foo"
        // the answer is that --foo is no such option.
        if (const std::optional<std::string> unknown = unknownOption(args, app)) {
            result.text = *unknown;
            return result;
        }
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
        {
            const float n = wholeNumber("--steps-per-octave", stepsPerOctave);
            // The cast drops any fraction, so 3.5 finds 3 in the list. The comparison with the
            // uncut number then refuses it.
            const auto known = std::find(kStepsPerOctave.begin(), kStepsPerOctave.end(), static_cast<int>(n));
            if (known == kStepsPerOctave.end() || static_cast<float>(*known) != n) {
                throw Refusal{"--steps-per-octave: " + inQuotes(stepsPerOctave) + " is not one of 1, 2, 3, 6, 12, 24"};
            }
            result.job.bandsPerOctave = *known;
        }
        c.waveformIndex = indexOf(waveform, kWaveformNames);
        c.modeIndex = indexOf(mode, kModeNames);
        // Checked before either flag is applied, since otherwise the later assignment would win
        // without a word.
        if (cyclicOn->count() > 0 && cyclicOff->count() > 0) {
            throw Refusal{"--cyclic, --no-cyclic: give one of them"};
        }
        if (dipsOn->count() > 0 && dipsOff->count() > 0) {
            throw Refusal{"--dips, --no-dips: give one of them"};
        }
        if (cyclicOn->count() > 0) c.cyclicChecked = true;
        if (cyclicOff->count() > 0) c.cyclicChecked = false;
        if (dipsOn->count() > 0) c.dipsChecked = true;
        if (dipsOff->count() > 0) c.dipsChecked = false;
        c.stepByTimeExists = true;
        // Stands before the lines that choose the kind of step, so that a step height is refused
        // in this mode instead of being ignored.
        if (c.modeIndex == static_cast<int>(SweepMode::Bands) && stepFreq->count() > 0) {
            throw Refusal{"--step-freq: the band steps go from band to band, each --step-time long; "
                          "a step height plays no part"};
        }
        // Naming either option also chooses the kind of step, as the dialog's check box does. With
        // neither, the template's state stands.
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
        // This covers options that the chosen mode does not use: a bad --dip-width is refused in a
        // constant tone as well. It has to come before fillSweepSettings, which takes the texts as
        // they are.
        for (const auto& [option, text] : numbers) {
            wholeNumber(option, *text);
        }

        RenderJob& job = result.job;
        job.settings = fillSweepSettings(c);
        job.quiet = quiet;
        job.output = output;
        if (seedOption->count() > 0) {
            job.seed = wholeSeed(seed);
            // Keeps --seed 0 apart from no seed at all, which the number alone could not do.
            job.seeded = true;
        }

        const double rate = job.settings.sampleRate;
        // The negated range also catches NaN. 44100.5 fails the floor test here, while 4000 is a
        // whole number and gets the more exact message of the next check. After both, the cast to
        // int loses nothing.
        if (!(rate >= 1.0 && rate <= 1e9) || std::floor(rate) != rate) {
            throw Refusal{"--rate: " + inQuotes(c.sampleRate) + " is not a whole number of hertz"};
        }
        if (rate < kMinMixRate || rate > kMaxMixRate) {
            throw Refusal{"--rate: " + shortNumber(rate) + " Hz is outside the mix rates, " + std::to_string(kMinMixRate) +
                          " to " + std::to_string(kMaxMixRate) + " Hz"};
        }
        job.sampleRate = static_cast<int>(rate);
        const std::pair<const char*, float> levels[] = {{"--level", job.settings.level}, {"--dip-level", job.settings.dipLevel}};
        // Tests the settings and not the texts, as a text can be a well-formed number and still be
        // too large for a float. Only finiteness is checked here.
        for (const auto& [option, level] : levels) {
            if (!std::isfinite(level)) {
                throw Refusal{std::string(option) + ": the number is too large; the level is 0 to 100 %"};
            }
        }
        if (!std::isfinite(job.settings.pan)) {
            throw Refusal{"--pan: the number is too large; the pan is -1 to 1"};
        }

        job.toStdout = output == "-";
        // "-" has no extension of its own; treating it as ".wav" also gives standard output the
        // WAV default of f32.
        const std::string ext = job.toStdout ? ".wav" : lowerExtension(output);
        if (ext != ".wav" && ext != ".flac") {
            throw Refusal{"OUTPUT: " + inQuotes(output) + " must end in .wav or .flac, or be - for standard output"};
        }
        const bool flac = ext == ".flac";
        if (format.empty()) {
            format = flac ? "s24" : "f32";
        }
        if (flac && format == "f32") {
            throw Refusal{"--format: FLAC holds integer samples only; give s16 or s24"};
        }
        // The parser let only three names through and an empty text was replaced above, so the
        // last branch means f32.
        job.format = format == "s16" ? FMOD_SOUND_FORMAT_PCM16
                     : format == "s24" ? FMOD_SOUND_FORMAT_PCM24
                                       : FMOD_SOUND_FORMAT_PCMFLOAT;

        double seconds = 0.0;
        // Names the option to blame when the frame count is refused below: the one that set the
        // length, even if the user never typed --length.
        const char* lengthOption = "--length";
        const bool bands = job.settings.mode == static_cast<std::int32_t>(SweepMode::Bands);
        // An explicit length wins in each mode. The order of the other branches counts too: band
        // steps played once are measured by their steps, and cyclic ones fall through to the
        // refusal for cyclic sweeps.
        if (!length.empty()) {
            seconds = wholeNumber("--length", length);
        } else if (bands && job.settings.cyclic == 0) {
            // One pass of the band steps: the duration plays no part in this mode.
            const BandRange range = bandRange(job.settings.freqFrom, job.settings.freqTo, job.bandsPerOctave);
            // Without a band there is no pass to measure: the start check says why.
            if (range.count == 0) {
                if (const std::optional<StartRefusal> refusal =
                        checkSweepStart(job.settings, job.bandsPerOctave, static_cast<double>(job.sampleRate))) {
                    throw Refusal{refusalInEnglish(*refusal)};
                }
            }
            // The step time is in seconds: 30 bands of 1 s give 30 s. If no band was found and the
            // start check had no objection, the product is 0 and the frame check below refuses it.
            seconds = static_cast<double>(range.count) * static_cast<double>(job.settings.stepTime);
            lengthOption = "--step-time";
        } else if (job.settings.mode == static_cast<std::int32_t>(SweepMode::Constant)) {
            throw Refusal{"--length: a constant tone never ends; give the file's length in seconds"};
        } else if (job.settings.cyclic != 0) {
            throw Refusal{"--length: a cyclic sweep never ends; give the file's length in seconds, or --no-cyclic"};
        } else {
            seconds = job.settings.duration;
            lengthOption = "--duration";
        }
        // 10 s at 48000 Hz is 480000 frames. Rounding means that a length under half a frame
        // becomes 0 and is refused.
        const double frames = std::round(seconds * rate);
        // As a negation this refuses NaN together with zero and negative lengths.
        if (!(frames >= 1.0)) {
            throw Refusal{std::string(lengthOption) + ": the file would hold no sound; give a length above 0 s"};
        }
        // Also stops infinity, and must come before the cast, because converting a double that
        // does not fit the integer type is undefined.
        if (!(frames <= kMaxFrames)) {
            throw Refusal{std::string(lengthOption) + ": too long for one file"};
        }
        job.frames = static_cast<std::uint64_t>(frames);

        job.channels = static_cast<RenderJob::Channels>(indexOf(channels, kChannelNames));
        // A fixed choice of channels and a pan would both set the two output levels, so only one
        // of them may be in use.
        if (job.channels != RenderJob::Channels::Both && job.settings.pan != 0.0f) {
            throw Refusal{"--channels " + channels + ": the channels are chosen instead of panned; leave --pan at 0"};
        }

        job.labelsPath = labels;
        if (!labels.empty()) {
            // Sound and text on the same stream would mix and spoil both.
            if (labels == "-" && job.toStdout) {
                throw Refusal{"--labels: standard output holds the sound; give the labels a file"};
            }
            // Left to pass, one of the two files would replace the other.
            if (labels != "-" && !job.toStdout && std::filesystem::path(labels) == std::filesystem::path(output)) {
                throw Refusal{"--labels: the labels file must not be OUTPUT itself"};
            }
        }

        if (!gap.empty()) {
            const double ms = wholeNumber("--gap", gap);
            if (!(ms >= 0.0) || !std::isfinite(ms)) {
                throw Refusal{"--gap: " + inQuotes(gap) + " is not a time of 0 ms or more"};
            }
            // --gap 0 is accepted in every mode, even one without steps, and leaves gapSeconds at
            // its initial value.
            if (ms > 0.0) {
                if (!hasSteps(job.settings.mode)) {
                    throw Refusal{"--gap: only --mode stepped and --mode bands have steps to put a gap between"};
                }
                const double step = nominalStepSeconds(job.settings);
                // Compared as the schedule holds times, in float: 200 ms is the step of 200 ms.
                if (!(static_cast<float>(ms / 1000.0) < static_cast<float>(step))) {
                    throw Refusal{"--gap: " + shortNumber(ms) + " ms is not shorter than the step, " +
                                  shortNumber(step * 1000.0) + " ms"};
                }
                // The fade's length in frames at this rate. The lower limit of 1 keeps the same
                // rule as fadeBlocks, which never counts a fade as shorter than one frame.
                const int ramp = std::max(1, static_cast<int>(std::lround(engine::Mixer::kRampSeconds * rate)));
                const std::uint64_t blocks = gapBlocksFor(ms / 1000.0, job.sampleRate, kBlockFrames);
                const std::uint64_t fewest = minimumGapBlocks(ramp, kBlockFrames);
                // Compares whole blocks, not milliseconds. With a ramp of 66 frames and blocks of
                // 64 the fewest is 3; a gap of 2 ms at 44100 Hz is 88 frames, so 2 blocks, and is
                // refused.
                if (blocks < fewest) {
                    // In the same case 3 blocks are 192 frames or 4.354 ms, shown as 4.4. Rounding
                    // up keeps the suggested time from falling below the fewest blocks.
                    const double fewestMs = static_cast<double>(fewest * kBlockFrames) * 1000.0 / rate;
                    throw Refusal{"--gap: " + shortNumber(ms) + " ms leaves no silence between the fades at " +
                                  std::to_string(job.sampleRate) + " Hz; give at least " + oneDecimal(std::ceil(fewestMs * 10.0) / 10.0) +
                                  " ms, or 0"};
                }
                // Stores the time as asked, not the rounded blocks, so whoever reads the job has
                // to round it to blocks again.
                job.gapSeconds = ms / 1000.0;
            }
        }
    } catch (const Refusal& refusal) {
        result.text = refusal.message;
        return result;
    }
    // Set only here, after the last check, so a job marked for rendering has passed them all.
    result.action = CommandLine::Action::Render;
    return result;
}

}  // namespace quorvel::render
