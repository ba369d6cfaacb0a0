// The renderer's files besides the sound: the labels file, written under a temporary
// name first and put in place only when the render succeeded, and the copy of a
// finished file to standard output.
#pragma once

#include <cstdio>
#include <string>

namespace quorvel::render {

// Copies the file at `path` to `stream` and flushes it. False when the file cannot be
// read or the stream refuses a write (a closed pipe: SIGPIPE must be ignored).
bool copyToStream(const std::string& path, std::FILE* stream);

class LabelsFile {
public:
    // `path` "" for none, "-" for standard output.
    explicit LabelsFile(std::string path) : m_path(std::move(path)) {}
    ~LabelsFile() { discard(); }
    LabelsFile(const LabelsFile&) = delete;
    LabelsFile& operator=(const LabelsFile&) = delete;

    // Writes `text` under a temporary name beside the path (kept in memory for "-").
    bool prepare(const std::string& text);
    // Puts the file in place (or writes the text to standard output).
    bool commit();
    // Removes the temporary file, if any.
    void discard() noexcept;

private:
    std::string m_path;
    std::string m_temporary;
    std::string m_text;
};

}  // namespace quorvel::render
