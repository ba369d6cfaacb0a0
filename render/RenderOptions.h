// The command line of quorvel-render: options named after the main dialog's
// controls, each defaulting to the text that control shows when the dialog opens,
// and every number read by the dialog's own reading rules. Unlike the dialog, a
// command line refuses what it cannot read: each refusal is one line naming the
// option.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"
#include "sweep/SettingsFill.h"
#include "sweep/SweepSettings.h"

namespace quorvel::render {

// Everything one render needs, checked.
struct RenderJob {
    SweepSettings settings{};       // filled by fillSweepSettings from the texts given
    int sampleRate = 44100;         // Hz: the file's rate and the engine's mix rate
    int bandsPerOctave = kDialogBandsPerOctave;  // the Bands mode's 1/N octave
    std::uint64_t frames = 0;       // the file's length, > 0
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    std::string output;             // the target path, ending in .wav or .flac; "-" for standard output
    bool quiet = false;
    bool toStdout = false;          // output "-": a WAV file on standard output
    double gapSeconds = 0.0;        // --gap: the silence at the start of each step after the first
    std::string labelsPath;         // --labels: the label track's file ("" none, "-" standard output)
    enum class Channels { Both, Left, Right, Inverted };
    Channels channels = Channels::Both;
    bool seeded = false;            // --seed given: the noise starts from `seed`
    std::uint64_t seed = 0;
};

// The output levels (after pan) of each --channels choice.
struct OutputLevels {
    float left;
    float right;
};
OutputLevels outputLevelsOf(RenderJob::Channels channels) noexcept;

struct CommandLine {
    enum class Action { Render, Help, Version, Error };
    Action action = Action::Error;
    RenderJob job;     // Render only
    std::string text;  // Help and Version: what goes to stdout; Error: the one-line message
};

// The controls' initial states (from the dialog's template data), as the dialog
// would read them at its first start.
ControlStates initialControlStates();

// Reads argv (argv[0] is the program's name). Never throws and never prints.
CommandLine readCommandLine(const std::vector<std::string>& args);

}  // namespace quorvel::render
