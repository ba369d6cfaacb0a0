// Where the open and close sequences show their message boxes. The main dialog supplies
// one that shows real boxes; tests supply one that records what would have been shown.
//
// Called on the dialog thread only, from inside the open and close sequences. Each call
// returns once the box has been dismissed; its answer is not wanted. An implementation
// may throw: the sequence that called it catches everything.
#pragma once

#include <string>

namespace quorvel {

// Caption of the engine error box, UTF-8.
inline constexpr char kAudioErrorCaption[] = "Ошибка";

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // An engine step failed. Box with no owner window, caption kAudioErrorCaption,
    // an OK button only and no icon. `text` ends in a line feed.
    virtual void showAudioError(const std::string& text) = 0;

    // The engine is older than the program needs. Box owned by the dialog window, an OK
    // button only, the application's name (the executable's file name without directory
    // and extension) as caption. `text` ends in a line feed.
    virtual void showVersionError(const std::string& text) = 0;
};

}  // namespace quorvel
