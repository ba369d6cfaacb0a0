/*
 * Starts the render program as a child process, waits for it to end and hands back its exit code
 * and both output streams. The output goes to two files in a ScratchDir, so a child that writes a
 * lot never blocks on a full pipe. Windows gets one quoted command line and inheritable handles,
 * other systems an argument array and file actions. The files are read after the wait and before
 * the folder's destructor deletes them.
 */
#include "RenderRun.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#ifndef _WIN32
extern char** environ;
#endif

#include "support/TestPlatform.h"

namespace quorvel::rendertest {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Numbers the folders within one process, so that a test's own ScratchDir and the one inside
// runRender get different paths.
std::atomic<int> g_serial{0};

}  // namespace
#ifdef _WIN32
namespace {

// A Windows path for a path given in Unix form (Wine's Z: drive is /).
std::wstring windowsPath(const std::string& path) {
    std::wstring wide;
    if (!path.empty() && path.front() == '/') wide = L"Z:";
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended. "/tmp/a"
    // becomes Z:\tmp\a.
    for (const char c : path) wide.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

// One argument as the C runtime splits a command line back into its arguments.
std::wstring quoted(const std::string& argument) {
    std::wstring line = L"\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes act as escapes only before a quote, so a run is held until the next
        // character is known. One backslash before a quote becomes three, before a letter it stays
        // one.
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    // A run at the end meets the closing quote, so it is doubled; otherwise an argument ending in
    // a backslash would escape that quote and run into the next argument.
    line.append(2 * backslashes, L'\\');
    line.push_back(L'"');
    return line;
}

HANDLE inheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(windowsPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace
#endif

std::string renderBinary() { return QUORVEL_RENDER_BINARY; }

RunResult runRender(const std::vector<std::string>& args, const std::vector<std::string>& prefix) {
    RunResult result;
    ScratchDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    std::vector<std::string> all = prefix;
    all.push_back(renderBinary());
    all.insert(all.end(), args.begin(), args.end());
#ifdef _WIN32
    // The program itself, started directly (no command interpreter), its standard
    // output and error going to the capture files.
    if (!prefix.empty()) {
        ADD_FAILURE() << "a prefix program is a POSIX shell's; Windows runs the binary alone";
        return result;
    }
    std::wstring line;
    for (const std::string& a : all) {
        if (!line.empty()) line.push_back(L' ');
        line += quoted(a);
    }
    HANDLE out = inheritableFile(outPath);
    HANDLE err = inheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring program = windowsPath(renderBinary());
    // Handle inheritance must be TRUE for the child to receive the two files. The call may write
    // to the command line, so it needs a mutable buffer.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        ADD_FAILURE() << "cannot start " << renderBinary() << " (error " << GetLastError() << ")";
        return result;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
#else
    std::vector<char*> argv;
    for (std::string& a : all) {
        // Points into the strings of `all`, which must stay unchanged until the spawn returns.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) {
        // A child ended by signal 9 gives 137. If the wait fails, exitCode keeps its initial -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
#endif
    result.stdOut = slurp(outPath);
    result.stdErr = slurp(errPath);
    return result;
}

ScratchDir::ScratchDir() {
    m_path = fs::temp_directory_path() /
             ("quorvel-render-test-" + std::to_string(testsupport::processId()) + "-" + std::to_string(g_serial.fetch_add(1)));
    // Clears what an earlier process with the same id may have left under this name.
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<testsupport::WavData> readRendered(const std::string& path) {
    std::string error;
    auto wav = testsupport::readWav(path, &error);
    // EXPECT lets the test go on, so the caller must still check the optional before using it.
    EXPECT_TRUE(wav.has_value()) << error;
    return wav;
}

}  // namespace quorvel::rendertest
