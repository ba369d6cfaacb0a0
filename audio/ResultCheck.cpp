#include "audio/ResultCheck.h"

#include <charconv>

#include "audio/ErrorStrings.h"

namespace quorvel {

std::string formatAudioError(FMOD_RESULT result) {
    // to_chars never groups digits or looks at the locale, whatever the UI has set.
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, result).ptr;

    std::string text = "FMOD error! (";
    text.append(number, end);
    text += ") ";
    text += FMOD_ErrorString(result);
    text += '\n';
    return text;
}

void checkAudioResult(FMOD_RESULT result, MessageSink& sink) {
    if (result == FMOD_OK) {
        return;
    }
    sink.showAudioError(formatAudioError(result));
    throw AudioFailure(1);
}

}  // namespace quorvel
