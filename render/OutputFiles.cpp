/*
 * Delivers finished output: a byte copy of a file to a stream, and a text file that appears under
 * its own name only at the end. prepare must come before commit; until commit succeeds, the
 * temporary file belongs to the object, whose destructor removes it.
 */
#include "render/OutputFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "render/Renderer.h"

namespace quorvel::render {

namespace fs = std::filesystem;

bool copyToStream(const std::string& path, std::FILE* stream) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0 && std::fwrite(buffer.data(), 1, n, stream) != n) {
            ok = false;
            break;
        }
        if (n < buffer.size()) {
            // A short read means either the end of the file or an error, and only ferror tells
            // them apart.
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return (std::fflush(stream) == 0) && ok;
}

bool LabelsFile::prepare(const std::string& text) {
    if (m_path.empty()) {
        return true;
    }
    if (m_path == "-") {
        m_text = text;
        return true;
    }
    m_temporary = temporaryPathFor(m_path);
    std::ofstream out(m_temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Tested after close, so that a failure in flushing the last buffered bytes counts too.
    if (!out) {
        discard();
        return false;
    }
    return true;
}

bool LabelsFile::commit() {
    if (m_path.empty()) {
        return true;
    }
    if (m_path == "-") {
        const bool ok = std::fwrite(m_text.data(), 1, m_text.size(), stdout) == m_text.size();
        return (std::fflush(stdout) == 0) && ok;
    }
    std::error_code error;
    fs::rename(fs::path(m_temporary), fs::path(m_path), error);
    if (error) {
        // m_temporary keeps its name here, so discard can still remove the file.
        return false;
    }
    m_temporary.clear();
    return true;
}

void LabelsFile::discard() noexcept {
    if (!m_temporary.empty()) {
        std::error_code ignored;
        fs::remove(fs::path(m_temporary), ignored);  // deliberately ignored: it may be gone
        m_temporary.clear();
    }
}

}  // namespace quorvel::render
