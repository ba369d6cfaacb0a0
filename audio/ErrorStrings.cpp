/*
 * Turns an engine result code into a fixed English sentence by indexing a constant array, with one
 * fallback text for codes outside it. formatAudioError puts that sentence after the code's number
 * and adds the line feed, so code 18 gives "FMOD error! (18) The file could not be found. " up to
 * the line feed. The compiler runs the two checking functions over the array and the fallback, so
 * a text of the wrong form stops the build and the lookup does no checking of texts at run time.
 * Nothing here changes after compilation.
 */
#include "audio/ErrorStrings.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvel {
namespace {

// Index = result code. Codes the engine names in engine/AudioEngine.h are described as that
// engine means them; the others describe failures in the same terms (system, channel, DSP,
// output, WAV file). Code 66 keeps its established spelling.
constexpr std::array<const char*, 68> kErrorTexts = {
    /*  0 */ "No errors.",
    /*  1 */ "Tried to call lock a second time before unlock was called. ",
    /*  2 */ "Tried to unlock a buffer that had never been locked. ",
    /*  3 */ "The object does not support the function that was called on it. ",
    /*  4 */ "A function was called from the mixer's own thread, where the engine does not allow it. ",
    /*  5 */ "The engine was called from two threads at once; only one thread at a time may use it. ",
    /*  6 */ "An object was released while another call on it had not yet returned. ",
    /*  7 */ "The channel no longer plays a DSP; it was stopped or taken for another sound. ",
    /*  8 */ "The channel index is outside the number of channels given to System::init. ",
    /*  9 */ "The channel belongs to a different system than the one it was used with. ",
    /* 10 */ "The DSP is already playing on a channel and cannot be played on a second one. ",
    /* 11 */ "The DSP has no parameter with this index. ",
    /* 12 */ "The DSP cannot produce the channel count or sample format that the mixer asked for. ",
    /* 13 */ "Connecting these DSP units would feed a unit back into itself. ",
    /* 14 */ "The DSP was created by a different system than the one it was played on. ",
    /* 15 */ "No free channel was left to play on; every channel given to System::init is in use. ",
    /* 16 */ "The file path was empty or too long for the engine to use. ",
    /* 17 */ "The file ended before all of the expected data had been read. ",
    /* 18 */ "The file could not be found. ",
    /* 19 */ "The WAV file could not be created, or writing to it failed. ",
    /* 20 */ "Moving to a position within the file failed. ",
    /* 21 */ "The disk is full; the WAV file could not grow any further. ",
    /* 22 */ "The file is in use by another program and could not be opened. ",
    /* 23 */ "The sample format is not one that the engine can mix or write. ",
    /* 24 */ "The mix rate is outside the range that the engine supports. ",
    /* 25 */ "The number of output channels is not one that the engine supports. ",
    /* 26 */ "The data is too large for the engine to handle in one piece. ",
    /* 27 */ "An internal consistency check of the engine failed. ",
    /* 28 */ "The engine could not start its mixing thread. ",
    /* 29 */ "FMOD was not initialized correctly to support this function. ",
    /* 30 */ "This function must be called before System::init, and the system is already initialized. ",
    /* 31 */ "The object was made by a different version of the engine than the system that uses it. ",
    /* 32 */ "An invalid object handle was used. ",
    /* 33 */ "An invalid parameter was passed to this function. ",
    /* 34 */ "The object is not ready; an earlier operation on it has not finished yet. ",
    /* 35 */ "The requested speaker layout is not supported by the output. ",
    /* 36 */ "Not enough memory or resources. ",
    /* 37 */ "The requested block of memory is larger than the engine allows for one allocation. ",
    /* 38 */ "The mixer is stopped, so this operation cannot take effect. ",
    /* 39 */ "The list of output devices could not be read. ",
    /* 40 */ "The output device number does not match any device in the list. ",
    /* 41 */ "The output device stopped taking data while the engine was playing. ",
    /* 42 */ "The output device was removed or disconnected while the system was open. ",
    /* 43 */ "The output device does not accept the sample format that the engine mixes in. ",
    /* 44 */ "The output device does not accept the number of channels that the engine mixes. ",
    /* 45 */ "The output device does not accept the mix rate that was asked for. ",
    /* 46 */ "The output device reported an error while mixed blocks were being written to it. ",
    /* 47 */ "Error initializing output device, but more specifically, the output device is already in use and cannot be reused. ",
    /* 48 */ "Error creating the output's buffers: the device did not accept the block size or block count that was asked for. ",
    /* 49 */ "The output device's audio callback could not be started. ",
    /* 50 */ "The output device could not be stopped cleanly while the system was closing. ",
    /* 51 */ "Error initializing output device. ",
    /* 52 */ "The audio library beneath the output could not be initialized. ",
    /* 53 */ "No output device is installed, so the default output has nothing to play on. ",
    /* 54 */ "The selected output type does not support this function. ",
    /* 55 */ "The selected output has no driver that matches the driver data given to System::init. ",
    /* 56 */ "A requested output, dsp unit type or codec was not available. ",
    /* 57 */ "The unit type is known, but the engine failed to create a unit of it. ",
    /* 58 */ "Too many DSP units exist; release some before creating more. ",
    /* 59 */ "Sound input was requested, but this engine has no recording support. ",
    /* 60 */ "A channel was asked for a value before anything had been played on it. ",
    /* 61 */ "The engine waited too long for the output to answer and gave up. ",
    /* 62 */ "The operation was cancelled because the system is being closed. ",
    /* 63 */ "A WAV file can be written by only one system at a time. ",
    /* 64 */ "The system was released while channels or DSP units of it were still in use. ",
    /* 65 */ "A value could not be represented in the format that was asked for. ",
    /* 66 */ "An error caused by System::update occured. ",
    /* 67 */ "The version number of this file format is not supported. ",
};

// Has the form of code 0's text, without a closing blank: code 99 shows as "FMOD error! (99)
// Unknown error." with the line feed straight after the full stop.
constexpr const char* kUnknownError = "Unknown error.";

// The table's form is fixed at compile time; the tests check each text's contents.
constexpr bool wellFormed(std::string_view text, bool endsInBlank) {
    // The empty text has to be refused first, because back() below needs at least one character.
    // The limit counts the closing blank, so a text for codes 1 to 67 has at most 185 characters
    // before it.
    if (text.empty() || text.size() > 186) {
        return false;
    }
    for (char c : text) {
        // Blank (0x20) to tilde (0x7e) pass; tabs and line feeds do not. A byte from 0x80 up fails
        // whichever way the platform defines char: signed, it is negative and so below 0x20;
        // unsigned, it is above 0x7e.
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    const bool blank = text.back() == ' ';
    // The size test guards the index: for a text of one character, size() - 2 would wrap round to
    // a huge unsigned number.
    const bool doubleBlank = text.size() >= 2 && text[text.size() - 2] == ' ';
    // With endsInBlank, "ready. " passes, while "ready." and the same text with two blanks after
    // it fail. Without it, a closing blank of any kind fails.
    return endsInBlank ? (blank && !doubleBlank) : !blank;
}

// Also catches a missing row. The array's size is fixed at 68, so leaving out an entry shifts the
// later ones down and leaves a null pointer at the end; a string_view cannot be built from null in
// a constant expression, and the build stops. One row too many is refused by the array itself. Two
// swapped rows go unnoticed here, so the order must be kept by hand.
constexpr bool tableWellFormed() {
    if (!wellFormed(kErrorTexts[0], false) || !wellFormed(kUnknownError, false)) {
        return false;
    }
    // Starts at 1 because code 0 follows the other rule, without a closing blank, and was tested
    // above.
    for (std::size_t code = 1; code < kErrorTexts.size(); ++code) {
        if (!wellFormed(kErrorTexts[code], true)) {
            return false;
        }
    }
    return true;
}
static_assert(tableWellFormed(), "every error text is one ASCII line; codes 1 to 67 end in one blank");

}  // namespace

// The pointer leads to a string literal, which lives as long as the program: a caller may keep it
// and must not free it.
const char* FMOD_ErrorString(FMOD_RESULT code) noexcept {
    // The negative test comes first, so the casts see only values from 0 up. Code 67 is the last
    // with its own text; 68 and -1 both get the fallback.
    if (code < 0 || static_cast<std::size_t>(code) >= kErrorTexts.size()) {
        return kUnknownError;
    }
    return kErrorTexts[static_cast<std::size_t>(code)];
}

}  // namespace quorvel
