// Running the real quorvel-render binary from the tests: its arguments, exit status
// and stderr, with a scratch folder of the test's own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/WavReader.h"

namespace quorvel::rendertest {

struct RunResult {
    int exitCode = -1;    // the exit status, or 128 + the signal that ended it
    std::string stdOut;
    std::string stdErr;
};

// Runs quorvel-render with `args` (no shell), stdout and stderr captured. `prefix`,
// when given, is run instead with the binary and `args` after it (e.g. a shell that
// sets a limit first).
RunResult runRender(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {});

// The binary's path.
std::string renderBinary();

// A fresh folder, removed with everything in it at the end of its life.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path m_path;
};

// Reads a rendered file; fails the test (and returns nothing) when it cannot.
std::optional<testsupport::WavData> readRendered(const std::string& path);

}  // namespace quorvel::rendertest
