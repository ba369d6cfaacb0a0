// What the binary does with input it refuses and with files it cannot write: the exit
// code, a one-line message naming the option, and no file left behind. Also the
// progress bar, which only a terminal sees.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RenderRun.h"

extern char** environ;

namespace quorvel::rendertest {
namespace {

namespace fs = std::filesystem;

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct BadInput {
    std::vector<std::string> args;
    const char* named;
};

TEST(RenderErrors, BadInputExitsWith2NamingTheOptionAndWritesNothing) {
    const BadInput cases[] = {
        {{"--bogus", "1"}, "--bogus"},
        {{"--level", "80%", "--length", "1"}, "--level"},
        {{"--from", "1e", "--length", "1"}, "--from"},
        {{"--to", "x", "--length", "1"}, "--to"},
        {{"--pan", "0.5.5", "--length", "1"}, "--pan"},
        {{"--no-cyclic", "--duration", "2 s"}, "--duration"},
        {{}, "--length"},                          // the dialog's sweep is cyclic
        {{"--mode", "constant"}, "--length"},
        {{"--rate", "500", "--length", "1"}, "--rate"},        // below the engine's mix rates
        {{"--rate", "400000", "--length", "1"}, "--rate"},     // above them
        {{"--from", "30000", "--mode", "constant", "--length", "1"}, "--from"},  // a rate the engine refuses
        {{"--to", "25000", "--length", "1"}, "--to"},
        {{"--from", "-20", "--no-cyclic"}, "--from"},
        {{"--waveform", "pulse", "--length", "1"}, "--waveform"},
        {{"--mode", "log", "--from", "0", "--length", "1"}, "--from"},
        {{"--mode", "log", "--to", "-5", "--length", "1"}, "--to"},
        {{"--mode", "bands", "--step-time", "0", "--length", "1"}, "--step-time"},
        {{"--mode", "bands", "--from", "1010", "--to", "1100", "--length", "1"}, "--to"},
        {{"--mode", "bands", "--to", "30000", "--length", "1"}, "--to"},
        {{"--mode", "bands", "--steps-per-octave", "5", "--length", "1"}, "--steps-per-octave"},
        {{"--mode", "sine", "--length", "1"}, "--mode"},
        {{"--mode", "bands", "--step-freq", "100", "--length", "1"}, "--step-freq"},
        {{"--format", "f32", "--length", "1", "--", "x.flac"}, "--format"},
    };
    for (const BadInput& c : cases) {
        ScratchDir dir;
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--") == args.end()) {
            args.push_back(dir.file("out.wav"));
        } else {
            args.back() = dir.file(args.back());
        }
        const RunResult run = runRender(args);
        EXPECT_EQ(run.exitCode, 2) << c.named << ": " << run.stdErr;
        EXPECT_EQ(lines(run.stdErr), 1) << run.stdErr;
        EXPECT_NE(run.stdErr.find(c.named), std::string::npos) << c.named << ": " << run.stdErr;
        EXPECT_EQ(run.stdErr.rfind("quorvel-render: ", 0), 0u) << run.stdErr;
        EXPECT_TRUE(dir.entries().empty()) << c.named;
    }
}

// A start the sweep cannot play is refused in the program's words: the option and
// its limit, and no engine code.
TEST(RenderErrors, StartRefusalsNameTheLimit) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--from", "30000", "--mode", "constant", "--length", "1"},
         "quorvel-render: --from: 30000 Hz is above half the rate, 22050 Hz\n"},
        {{"--to", "23000", "--rate", "48000", "--length", "1"},
         "quorvel-render: --to: 23000 Hz is above the oscillator's highest rate, 22000 Hz\n"},
        {{"--mode", "log", "--from", "0", "--length", "1"},
         "quorvel-render: --from: a logarithmic sweep needs --to / --from positive and finite, not 22000 Hz / 0 Hz\n"},
    };
    for (const auto& [args, message] : cases) {
        ScratchDir dir;
        std::vector<std::string> full = args;
        full.push_back(dir.file("out.wav"));
        const RunResult run = runRender(full);
        EXPECT_EQ(run.exitCode, 2);
        std::string text = run.stdErr;  // Windows ends its lines with CR LF
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(text, message);
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(RenderErrors, AMissingFolderExitsWith1) {
    ScratchDir dir;
    const RunResult run = runRender({"--length", "0.1", dir.file("missing/out.wav")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lines(run.stdErr), 1) << run.stdErr;
    EXPECT_NE(run.stdErr.find("missing/out.wav"), std::string::npos) << run.stdErr;
    EXPECT_TRUE(dir.entries().empty());
}

// These three need a POSIX shell and its signals: a file-size limit (ulimit) as the
// full disk, SIGINT as the interrupt, and script(1) as the terminal. Windows has none of
// them; there the other tests of the exit codes and files run.
#ifndef _WIN32
// A full disk, as a file-size limit: the writes fail part way and nothing is left,
// and a file already at the target stays as it was.
TEST(RenderErrors, AFullDiskExitsWith1AndLeavesNoPartialFile) {
    ScratchDir dir;
    const std::string target = dir.file("out.wav");
    { std::ofstream(target) << "older file"; }
    const RunResult run = runRender({"--mode", "constant", "--length", "20", target},
                                    {"bash", "-c", "trap '' XFSZ; ulimit -f 256; exec \"$0\" \"$@\""});
    EXPECT_EQ(run.exitCode, 1) << run.stdErr;
    EXPECT_EQ(lines(run.stdErr), 1) << run.stdErr;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
    std::ifstream in(target);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "older file");
}

#endif

TEST(RenderErrors, ATargetThatIsAFolderExitsWith1) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "out.wav");
    const RunResult run = runRender({"--length", "0.1", dir.file("out.wav")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lines(run.stdErr), 1) << run.stdErr;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
    EXPECT_TRUE(fs::is_directory(dir.path() / "out.wav"));
}

TEST(RenderErrors, SuccessExitsWith0AndReplacesTheTarget) {
    ScratchDir dir;
    const std::string target = dir.file("out.wav");
    { std::ofstream(target) << "older file"; }
    const RunResult run = runRender({"--length", "0.25", target});
    EXPECT_EQ(run.exitCode, 0) << run.stdErr;
    EXPECT_EQ(run.stdErr, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
    const auto wav = readRendered(target);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->frames(), 11025u);
}

TEST(RenderErrors, HelpAndVersionExitWith0OnStdout) {
    const RunResult help = runRender({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.stdOut.find("--step-freq"), std::string::npos);
    EXPECT_EQ(help.stdErr, "");
    const RunResult version = runRender({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.stdOut.rfind("quorvel-render ", 0), 0u) << version.stdOut;
}

#ifndef _WIN32
// An interrupted render removes its partial file.
TEST(RenderErrors, AnInterruptLeavesNoPartialFile) {
    ScratchDir dir;
    std::string binary = renderBinary();
    std::vector<std::string> args = {binary, "--mode", "constant", "--length", "3000", "--format", "s16",
                                     dir.file("long.wav")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Wait until the partial file exists, let it grow, then interrupt; the render is
    // interrupted whatever the checks find.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dir.entries().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::string> during = dir.entries();
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_NE(during[0], "long.wav") << "written under a temporary name";
    EXPECT_EQ(during[0].rfind(".long.partial-", 0), 0u) << during[0];
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(dir.entries().empty());
}

// `script` gives the program a terminal for stderr (and stdout); what the terminal
// showed comes back as stdout. No argument holds a space.
RunResult renderOnATerminal(const std::vector<std::string>& args) {
    return runRender(args, {"bash", "-c", "exec script -qfec \"$0 $*\" /dev/null"});
}

// The same, for a render that would take far longer than the bar's first second on any
// machine: `timeout` interrupts it after three seconds, so the bar has had its time to
// show whatever the machine's speed.
RunResult interruptedOnATerminal(const std::vector<std::string>& args) {
    return runRender(args, {"bash", "-c", "exec script -qfec \"timeout --preserve-status -s INT 3 $0 $*\" /dev/null"});
}

TEST(RenderProgressBar, ATerminalSeesItOnALongRenderUnlessQuiet) {
    if (system("command -v script >/dev/null 2>&1") != 0 || system("command -v timeout >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "script (util-linux) or timeout (coreutils) is not installed";
    }
    ScratchDir dir;
    // Ten hours of tone: no machine writes that in three seconds.
    const std::vector<std::string> job = {"--waveform", "square", "--mode", "constant", "--length", "36000",
                                          "--format", "s16", dir.file("long.wav")};
    const RunResult shown = interruptedOnATerminal(job);
    EXPECT_EQ(shown.exitCode, 130) << shown.stdOut << shown.stdErr;
    EXPECT_NE(shown.stdOut.find("x real time"), std::string::npos) << shown.stdOut.substr(0, 400);
    std::vector<std::string> quietJob = job;
    quietJob.insert(quietJob.begin(), "--quiet");
    const RunResult quiet = interruptedOnATerminal(quietJob);
    EXPECT_EQ(quiet.exitCode, 130);
    EXPECT_EQ(quiet.stdOut.find("real time"), std::string::npos) << quiet.stdOut.substr(0, 400);
    // A short render finishes before the bar would appear.
    const RunResult quick = renderOnATerminal({"--length", "1", dir.file("short.wav")});
    EXPECT_EQ(quick.exitCode, 0);
    EXPECT_EQ(quick.stdOut.find("real time"), std::string::npos);
    // Not a terminal: no bar, even on a long render.
    const RunResult piped = runRender(job, {"timeout", "--preserve-status", "-s", "INT", "3"});
    EXPECT_EQ(piped.exitCode, 130);
    EXPECT_EQ(piped.stdErr.find("real time"), std::string::npos) << piped.stdErr;
    EXPECT_EQ(piped.stdErr.find('\r'), std::string::npos) << piped.stdErr;
    const RunResult pipedQuick = runRender({"--length", "1", dir.file("p.wav")});
    EXPECT_EQ(pipedQuick.exitCode, 0);
    EXPECT_EQ(pipedQuick.stdErr, "");
}

#endif  // !_WIN32

}  // namespace
}  // namespace quorvel::rendertest
