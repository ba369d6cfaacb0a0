// Fuzz target: fillSweepSettings on arbitrary control states gives, field by field and
// bit for bit, what a slow reference built on the reference number conversion gives.
//
// Input: a byte for the waveform index, one for the mode index (both signed, copied
// as they are), one of flags (cyclic, dips, step-by-time radio exists, and checked),
// then the eleven texts in field order, each ended by a newline.
#include <bit>
#include <clocale>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "ReferenceNumber.h"
#include "sweep/SettingsFill.h"

namespace {

using namespace quorvel;
using namespace quorvel::fuzz;

struct TextField {
    const char* name;
    std::string ControlStates::*text;
    float SweepSettings::*field;
    float fallback;  // in the units typed
    double divisor;  // 1 for the fields stored as typed
};

const TextField kTextFields[] = {
    {"level", &ControlStates::level, &SweepSettings::level, 50.0f, 100.0},
    {"sampleRate", &ControlStates::sampleRate, &SweepSettings::sampleRate, 44100.0f, 1.0},
    {"pan", &ControlStates::pan, &SweepSettings::pan, 0.0f, 1.0},
    {"freqFrom", &ControlStates::freqFrom, &SweepSettings::freqFrom, 1.0f, 1.0},
    {"freqTo", &ControlStates::freqTo, &SweepSettings::freqTo, 22000.0f, 1.0},
    {"duration", &ControlStates::duration, &SweepSettings::duration, 10.0f, 1.0},
    {"dipLevel", &ControlStates::dipLevel, &SweepSettings::dipLevel, 25.0f, 100.0},
    {"dipSpacing", &ControlStates::dipSpacing, &SweepSettings::dipSpacing, 4000.0f, 1.0},
    {"dipWidth", &ControlStates::dipWidth, &SweepSettings::dipWidth, 4000.0f, 1.0},
    {"stepTime", &ControlStates::stepTime, &SweepSettings::stepTime, 200.0f, 1000.0},
    {"stepFreq", &ControlStates::stepFreq, &SweepSettings::stepFreq, 2000.0f, 1.0},
};

void expectInt(const char* name, std::int32_t got, std::int32_t expected)
{
    if (got != expected) {
        fail((std::string(name) + " is " + std::to_string(got) + ", expected " + std::to_string(expected)).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader head(data, size);
    ControlStates c;
    c.waveformIndex = static_cast<std::int8_t>(head.byte());
    c.modeIndex = static_cast<std::int8_t>(head.byte());
    const std::uint8_t flags = head.byte();
    c.cyclicChecked = flags & 1;
    c.dipsChecked = flags & 2;
    c.stepByTimeExists = flags & 4;
    c.stepByTimeChecked = flags & 8;

    std::string_view rest = size > 3 ? std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3)
                                     : std::string_view{};
    for (const TextField& f : kTextFields) {
        const std::size_t line = rest.find('\n');
        c.*f.text = std::string(rest.substr(0, line));
        rest = line == std::string_view::npos ? std::string_view{} : rest.substr(line + 1);
    }

    const SweepSettings s = fillSweepSettings(c);

    expectInt("waveform", s.waveform, c.waveformIndex);
    expectInt("mode", s.mode, c.modeIndex);
    expectInt("cyclic", s.cyclic, c.cyclicChecked ? 1 : 0);
    expectInt("dipsEnabled", s.dipsEnabled, c.dipsChecked ? 1 : 0);
    expectInt("stepByTime", s.stepByTime, (c.stepByTimeChecked || !c.stepByTimeExists) ? 1 : 0);
    for (const TextField& f : kTextFields) {
        const float typed = referenceNumber(c.*f.text).value_or(f.fallback);
        const float expected =
            f.divisor == 1.0 ? typed : static_cast<float>(static_cast<double>(typed) / f.divisor);
        const float got = s.*f.field;
        if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(expected)) {
            fail((std::string(f.name) + " from text \"" + c.*f.text + "\" is " + describe(got) + ", expected " +
                  describe(expected))
                     .c_str());
        }
    }
    return 0;
}
