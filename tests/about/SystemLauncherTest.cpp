// The real launcher. Off Windows: GIO against a private desktop, its own XDG
// directories with one web browser, a shell script that writes down the arguments it
// was given. On Windows: the shell and a test-only web-page association under
// HKEY_CLASSES_ROOT whose program (quorvel_args_probe) writes down its arguments.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "tests/support/TestPlatform.h"
#include "ui/OpenAddress.h"

namespace quorvel::ui {
namespace {

namespace fs = std::filesystem;

// The arguments the browser stand-in was started with, one per line; empty when it did
// not run within 5 s.
std::string waitForArgumentsIn(const fs::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

#ifndef _WIN32

class SystemLauncher : public ::testing::Test {
protected:
    // GIO reads the XDG directories once per process, so the desktop is set up once,
    // before the first call into GIO.
    static void SetUpTestSuite()
    {
        root() = fs::temp_directory_path() / ("quorvel-about-" + std::to_string(testsupport::processId()));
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
        testsupport::setEnvironment("XDG_DATA_HOME", (root() / "data").c_str());
        testsupport::setEnvironment("XDG_DATA_DIRS", (root() / "data").c_str());
        testsupport::setEnvironment("XDG_CONFIG_HOME", (root() / "config").c_str());
        testsupport::setEnvironment("XDG_CONFIG_DIRS", (root() / "config").c_str());
        testsupport::setEnvironment("GIO_USE_VFS", "local");
        testsupport::unsetEnvironment("DBUS_SESSION_BUS_ADDRESS");
    }

    static void TearDownTestSuite() { fs::remove_all(root()); }

    void SetUp() override { fs::remove(root() / "out/args"); }

    static fs::path& root()
    {
        static fs::path path;
        return path;
    }

    // The arguments the script was started with; empty when it did not run within 5 s.
    static std::string waitForArguments() { return waitForArgumentsIn(root() / "out/args"); }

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

#else  // _WIN32

// The registry's default value of HKEY_CLASSES_ROOT\subkey; nothing when it has none.
std::optional<std::wstring> classesDefault(const wchar_t* subkey)
{
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, subkey, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

bool setClassesDefault(const wchar_t* subkey, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());  // the paths and commands here are ASCII
}

// A Windows path for a path the test run gives in Unix form (Wine's Z: drive is /).
std::string windowsPath(std::string path)
{
    if (!path.empty() && path.front() == '/')
        path = "Z:" + path;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

// `path` in double quotes, followed by a blank: the program part of a command.
std::string quotedProgram(const fs::path& path)
{
    std::string text(1, '"');
    text.append(path.string());
    text.append("\" ");
    return text;
}

constexpr const wchar_t* kTestFileType = L"QuorvelTest.WebPage";

// The association of ".htm" points at a file type of the test's own while the suite
// runs; the earlier one comes back at its end.
class SystemLauncher : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        saved() = classesDefault(L".htm");
        root() = testsupport::makeTempFolder("quorvel-about");
        fs::create_directories(root() / "out");
    }

    static void TearDownTestSuite()
    {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kTestFileType);
        if (saved())
            setClassesDefault(L".htm", *saved());
        std::error_code ignored;
        fs::remove_all(root(), ignored);
    }

    void SetUp() override
    {
        ASSERT_FALSE(root().empty());
        const char* probe = std::getenv("QUORVEL_ARGS_PROBE");
        ASSERT_NE(probe, nullptr) << "ctest names the browser stand-in in QUORVEL_ARGS_PROBE";
        m_probe = windowsPath(probe);
        fs::remove(argsFile());
        ASSERT_TRUE(setClassesDefault(L".htm", kTestFileType));
        const std::wstring commandKey = std::wstring(kTestFileType) + L"\\shell\\open\\command";
        ASSERT_TRUE(setClassesDefault(commandKey.c_str(), wide(associationCommand())));
    }

    static fs::path& root()
    {
        static fs::path path;
        return path;
    }
    static std::optional<std::wstring>& saved()
    {
        static std::optional<std::wstring> value;
        return value;
    }

    fs::path argsFile() const { return root() / "out" / "args"; }
    // The stand-in's command up to its first argument of its own.
    std::string programPart() const { return "\"" + m_probe + "\" \"" + argsFile().string() + "\""; }
    std::string associationCommand() const { return programPart() + " --new-window \"%1\" --private"; }
    std::string waitForArguments() const { return waitForArgumentsIn(argsFile()); }

    std::string m_probe;
};

TEST_F(SystemLauncher, WebPageCommandIsTheHtmAssociationsOpenCommand)
{
    const std::optional<std::string> command = systemLauncher().webPageCommand();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(*command, associationCommand());
}

TEST_F(SystemLauncher, WithoutAnHtmAssociationThereIsNoCommand)
{
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, kTestFileType), ERROR_SUCCESS);
    EXPECT_FALSE(systemLauncher().webPageCommand().has_value());
}

TEST_F(SystemLauncher, RunCommandPassesTheAddressAsOneArgumentUntouched)
{
    const std::string address = "https://example.org/?q=a b&del x|y \"z\" %PATH% end\\";
    EXPECT_EQ(systemLauncher().runCommand(programPart() + " --new-window ", address), kOpenSucceeded);
    EXPECT_EQ(waitForArguments(), "--new-window\n" + address + "\n");
}

TEST_F(SystemLauncher, RunCommandFailuresMapToTheTablesCodes)
{
    EXPECT_EQ(systemLauncher().runCommand(quotedProgram(root() / "no-such-browser.exe"), "https://example.org/"),
              kErrorFileNotFound);
    EXPECT_EQ(systemLauncher().runCommand("quorvel-no-such-browser-on-path.exe ", "https://example.org/"),
              kErrorFileNotFound);
    EXPECT_EQ(systemLauncher().runCommand(" ", "https://example.org/"), kErrorAssociationIncomplete);
    const fs::path plain = root() / "not-a-program.exe";
    std::ofstream(plain) << "text\n";
    EXPECT_EQ(systemLauncher().runCommand(quotedProgram(plain), "https://example.org/"), 11);
}

TEST_F(SystemLauncher, UnhandledSchemeHasNoAssociation)
{
    EXPECT_EQ(systemLauncher().shellOpen("quorvel-unhandled:thing"), kErrorNoAssociation);
}

TEST_F(SystemLauncher, OpenAddressFallsBackToTheAssociationCutAtItsPlaceholder)
{
    EXPECT_EQ(openAddress("quorvel-unhandled:\"a b\"<c>"), kOpenSucceeded);
    // The arguments after the placeholder are gone; the address arrives encoded.
    EXPECT_EQ(waitForArguments(), "--new-window\nquorvel-unhandled:%22a%20b%22%3Cc%3E\n");
}

TEST_F(SystemLauncher, WithoutAnHtmAssociationTheShellsResultDecides)
{
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, kTestFileType), ERROR_SUCCESS);
    EXPECT_EQ(openAddress("quorvel-unhandled:thing"), kErrorNoAssociation);
    EXPECT_FALSE(fs::exists(argsFile())) << "no program may have run";
}

#endif  // _WIN32

}  // namespace
}  // namespace quorvel::ui
