// The real GIO launcher, against a private desktop: its own XDG directories with one
// web browser, a shell script that writes down the arguments it was given.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ui/OpenAddress.h"

namespace quorvel::ui {
namespace {

namespace fs = std::filesystem;

class SystemLauncher : public ::testing::Test {
protected:
    // GIO reads the XDG directories once per process, so the desktop is set up once,
    // before the first call into GIO.
    static void SetUpTestSuite()
    {
        root() = fs::temp_directory_path() / ("quorvel-about-" + std::to_string(::getpid()));
        fs::create_directories(root() / "data/applications");
        fs::create_directories(root() / "config");
        fs::create_directories(root() / "out");
        const fs::path script = root() / "browser.sh";
        {
            // One line per argument, so that the test sees how they were split.
            std::ofstream out(script);
            out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (root() / "out/args.tmp").string()
                << "\"\nmv \"" << (root() / "out/args.tmp").string() << "\" \"" << (root() / "out/args").string()
                << "\"\n";
        }
        fs::permissions(script, fs::perms::owner_all);
        {
            std::ofstream out(root() / "data/applications/quorvel-test-browser.desktop");
            out << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << script.string()
                << " --new-window %u --private\nMimeType=text/html;\n";
        }
        {
            std::ofstream out(root() / "config/mimeapps.list");
            out << "[Default Applications]\ntext/html=quorvel-test-browser.desktop\n";
        }
        ::setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root() / "config").c_str(), 1);
        ::setenv("GIO_USE_VFS", "local", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    static void TearDownTestSuite() { fs::remove_all(root()); }

    void SetUp() override { fs::remove(root() / "out/args"); }

    static fs::path& root()
    {
        static fs::path path;
        return path;
    }

    // The arguments the script was started with; empty when it did not run within 5 s.
    static std::string waitForArguments()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(root() / "out/args");
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    static std::string script() { return (root() / "browser.sh").string(); }
};

TEST_F(SystemLauncher, WebPageCommandIsTheDefaultBrowsersCommandLine)
{
    const std::optional<std::string> command = systemLauncher().webPageCommand();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(*command, script() + " --new-window %u --private");
}

TEST_F(SystemLauncher, RunCommandPassesTheAddressAsOneArgumentUntouched)
{
    const std::string address = "https://example.org/?q=a;touch " + (root() / "out/pwned").string() + "&x=$(id)";
    std::string command = "'";
    command.append(script()).append("' --new-window ");
    EXPECT_EQ(systemLauncher().runCommand(command, address), kOpenSucceeded);
    std::string expected = "--new-window\n";
    expected.append(address).append("\n");
    EXPECT_EQ(waitForArguments(), expected);
    EXPECT_FALSE(fs::exists(root() / "out/pwned"));
}

TEST_F(SystemLauncher, RunCommandFailuresMapToTheTablesCodes)
{
    EXPECT_EQ(systemLauncher().runCommand((root() / "no-such-browser").string() + " ", "https://example.org/"),
              kErrorFileNotFound);
    EXPECT_EQ(systemLauncher().runCommand("quorvel-no-such-browser-on-path ", "https://example.org/"),
              kErrorFileNotFound);
    EXPECT_EQ(systemLauncher().runCommand(" ", "https://example.org/"), kErrorAssociationIncomplete);
    EXPECT_EQ(systemLauncher().runCommand("'unterminated ", "https://example.org/"), kErrorAssociationIncomplete);
    const fs::path plain = root() / "not-executable";
    std::ofstream(plain) << "text\n";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() != 0) {  // root may execute what it may not
        EXPECT_EQ(systemLauncher().runCommand(plain.string() + " ", "https://example.org/"), kErrorAccessDenied);
    }
}

TEST_F(SystemLauncher, UnhandledSchemeHasNoAssociation)
{
    EXPECT_EQ(systemLauncher().shellOpen("quorvel-unhandled:thing"), kErrorNoAssociation);
}

TEST_F(SystemLauncher, OpenAddressFallsBackToTheBrowserCutAtItsPlaceholder)
{
    EXPECT_EQ(openAddress("quorvel-unhandled:\"a b\"<c>"), kOpenSucceeded);
    // The arguments after the placeholder are gone; the address arrives encoded.
    EXPECT_EQ(waitForArguments(), "--new-window\nquorvel-unhandled:%22a%20b%22%3Cc%3E\n");
}

}  // namespace
}  // namespace quorvel::ui
