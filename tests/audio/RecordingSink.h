// A MessageSink that records every box instead of showing it.
#pragma once

#include <string>
#include <vector>

#include "audio/MessageSink.h"

namespace quorvel::test {

enum class BoxKind { AudioError, VersionError };

struct RecordedBox {
    BoxKind kind;
    std::string text;
};

class RecordingSink : public MessageSink {
public:
    void showAudioError(const std::string& text) override { boxes.push_back({BoxKind::AudioError, text}); }
    void showVersionError(const std::string& text) override { boxes.push_back({BoxKind::VersionError, text}); }

    std::vector<RecordedBox> boxes;
};

}  // namespace quorvel::test
