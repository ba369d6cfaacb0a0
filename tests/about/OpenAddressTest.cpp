// openAddress and its pure parts, through a launcher the test substitutes.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/OpenAddress.h"

namespace quorvel::ui {
namespace {

// Tests how an address is opened, from the string helpers up to openAddress itself. openAddress
// percent-encodes the address and gives it to the launcher's shellOpen; if that fails it asks for
// the web-page command, cuts it at its placeholder and passes both parts to runCommand. The
// helpers for cutting, encoding, splitting and quoting are checked on tables of plain values, some
// of them for one platform only. FakeLauncher then stands in for the system, so the order of the
// steps and the result that is returned can be seen without starting a program.
constexpr std::string_view kWindowsPlaceholders[] = {"\"%1\"", "%1"};

// One row: a command as an association holds it, and what must be left of it once the placeholder
// and its tail are gone.
struct CutCase {
    const char* command;
    const char* cut;
};

// The platform's own placeholders: the desktop's field codes, or Windows' %1.
#ifndef _WIN32
class CutAtDesktopPlaceholder : public ::testing::TestWithParam<CutCase> {};

// The placeholders are tried in list order, and the first one that occurs anywhere decides the
// cut, even if another stands further left. In "browser %U %u" the %u is tried first, so %U stays
// in the result.
TEST_P(CutAtDesktopPlaceholder, DropsThePlaceholderAndEverythingAfterIt)
{
    EXPECT_EQ(cutAtPlaceholder(GetParam().command, webPagePlaceholders()), GetParam().cut);
}

// In the row with "/opt/my browser/run" the quoted form has to be found first: cutting at the bare
// %u would leave a lone opening quote at the end. The blank before the placeholder is kept, and a
// command without a placeholder comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutAtDesktopPlaceholder,
    ::testing::Values(CutCase{"firefox %u", "firefox "},
                      CutCase{"browser --new-window %U --private", "browser --new-window "},
                      CutCase{"\"/opt/my browser/run\" \"%u\" --flag", "\"/opt/my browser/run\" "},
                      // The quoted form is looked for first, wherever the bare one is.
                      CutCase{"browser %u \"%u\"", "browser %u "},
                      // %u is looked for before %U.
                      CutCase{"browser %U %u", "browser %U "}, CutCase{"viewer %f", "viewer "},
                      CutCase{"viewer %F -x", "viewer "},
                      CutCase{"browser --new-window", "browser --new-window"}, CutCase{"", ""},
                      CutCase{"%u", ""}));

#else
class CutAtWindowsPlaceholder : public ::testing::TestWithParam<CutCase> {};

// The same rule with the Windows list. A %u is not in it, so "b.exe %u" stays whole.
TEST_P(CutAtWindowsPlaceholder, DropsThePlaceholderAndEverythingAfterIt)
{
    EXPECT_EQ(cutAtPlaceholder(GetParam().command, webPagePlaceholders()), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutAtWindowsPlaceholder,
    ::testing::Values(CutCase{"\"C:\\Program Files\\B\\b.exe\" -osint -url \"%1\"",
                              "\"C:\\Program Files\\B\\b.exe\" -osint -url "},
                      CutCase{"b.exe %1 -x", "b.exe "}, CutCase{"b.exe %1 \"%1\"", "b.exe %1 "},
                      CutCase{"b.exe -nohome", "b.exe -nohome"}, CutCase{"b.exe %u", "b.exe %u"},
                      CutCase{"", ""}, CutCase{"%1", ""}));
#endif

// The list is passed in, so the Windows rules are checked on every platform and not just where
// webPagePlaceholders() returns them.
TEST(CutAtPlaceholder, WindowsPlaceholdersPreferTheQuotedForm)
{
    EXPECT_EQ(cutAtPlaceholder("\"C:\\IE\\iexplore.exe\" -nohome \"%1\" -x", kWindowsPlaceholders),
              "\"C:\\IE\\iexplore.exe\" -nohome ");
    EXPECT_EQ(cutAtPlaceholder("iexplore.exe %1 \"%1\"", kWindowsPlaceholders), "iexplore.exe %1 ");
    EXPECT_EQ(cutAtPlaceholder("iexplore.exe %1 -x", kWindowsPlaceholders), "iexplore.exe ");
    EXPECT_EQ(cutAtPlaceholder("iexplore.exe -nohome", kWindowsPlaceholders), "iexplore.exe -nohome");
    // A desktop field code is no Windows placeholder.
    EXPECT_EQ(cutAtPlaceholder("browser %u", kWindowsPlaceholders), "browser %u");
}

// The order is part of the contract, since an earlier entry wins over a later one whatever their
// places in the command.
TEST(WebPagePlaceholders, AreThePlatformsInSearchOrder)
{
#ifdef _WIN32
    const std::vector<std::string_view> expected{"\"%1\"", "%1"};
#else
    const std::vector<std::string_view> expected{"\"%u\"", "%u", "%U", "%f", "%F"};
#endif
    const auto placeholders = webPagePlaceholders();
    // Copied into a vector because the expected list is one, and so that two vectors are compared
    // element by element.
    EXPECT_EQ(std::vector<std::string_view>(placeholders.begin(), placeholders.end()), expected);
}

// An address as the caller gives it, in UTF-8, and the URI text expected from it.
struct EncodeCase {
    const char* address;
    const char* encoded;
};

class PercentEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncode, EncodesOnlyWhatMayNotStandInAUri)
{
    EXPECT_EQ(percentEncodeAddress(GetParam().address), GetParam().encoded);
}

// Encoding works byte by byte: the first letter of the Cyrillic word is two bytes in UTF-8 and
// becomes %D0%9F. A percent sign is left alone, so "%41%20" is not encoded a second time.
// Separators such as ? & = # also stay, because they carry the structure of the address.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentEncode,
    ::testing::Values(
        EncodeCase{"mailto:\"Quorvel developers\"<support@example.org>?subject=\"Программа Quorvel\"",
                   "mailto:%22Quorvel%20developers%22%3Csupport@example.org%3E?subject="
                   "%22%D0%9F%D1%80%D0%BE%D0%B3%D1%80%D0%B0%D0%BC%D0%BC%D0%B0%20Quorvel%22"},
        EncodeCase{"https://www.example.org/a/b?x=1&y=2#top", "https://www.example.org/a/b?x=1&y=2#top"},
        EncodeCase{"https://example.org/%41%20", "https://example.org/%41%20"},
        EncodeCase{"a\\b^c`d{e|f}g", "a%5Cb%5Ec%60d%7Be%7Cf%7Dg"},
        EncodeCase{"x\ty\x01\x7f", "x%09y%01%7F"}, EncodeCase{"", ""}));

// The expected list holds the program first, then the command's own arguments, then the address as
// the last one.
struct ArgumentsCase {
    const char* command;
    const char* address;
    std::vector<std::string> arguments;
};

class CommandArguments : public ::testing::TestWithParam<ArgumentsCase> {};

#ifndef _WIN32

// Only the command is split. The address is added afterwards as one argument, so blanks and quotes
// in it cannot produce further ones.
TEST_P(CommandArguments, SplitsTheCommandAndAppendsTheAddressWhole)
{
    const auto arguments = commandArguments(GetParam().command, GetParam().address);
    // Stops here when there is no value, because the next line dereferences the optional.
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, GetParam().arguments);
}

// Quotes in the command group words and are removed, so "/opt/my browser/run" arrives as one
// argument with its blank. The run of blanks at the end of that command adds no empty argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandArguments,
    ::testing::Values(
        ArgumentsCase{"firefox ", "https://example.org/", {"firefox", "https://example.org/"}},
        ArgumentsCase{"\"/opt/my browser/run\" --new-window  ",
                      "https://example.org/",
                      {"/opt/my browser/run", "--new-window", "https://example.org/"}},
        // Nothing in the address is seen by a shell.
        ArgumentsCase{"browser ", "x;touch /tmp/p $(id) `id` 'q' \"r\"", {"browser", "x;touch /tmp/p $(id) `id` 'q' \"r\""}},
        // Nor in the command: it is split, never expanded.
        ArgumentsCase{"run $HOME *", "a", {"run", "$HOME", "*", "a"}}));

// No value means that there is no program to start: the command is empty, holds only blanks, or
// has a quote that is not closed.
TEST(CommandArguments, RejectsAnEmptyOrBrokenCommand)
{
    EXPECT_FALSE(commandArguments("", "https://example.org/").has_value());
    EXPECT_FALSE(commandArguments("   ", "https://example.org/").has_value());
    EXPECT_FALSE(commandArguments("'/opt/browser --x ", "https://example.org/").has_value());
}
#else
// Checks the splitting and then its inverse. The arguments are joined by windowsCommandLine and
// split again, so quoting that does not match the splitting rules would show as a difference.
TEST_P(CommandArguments, SplitsAsTheCRuntimeAndBackThroughTheCommandLine)
{
    const auto arguments = commandArguments(GetParam().command, GetParam().address);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, GetParam().arguments);
    // The line the program is started with splits back into the same arguments.
    const auto again = commandArguments(windowsCommandLine(*arguments), "end");
    ASSERT_TRUE(again.has_value());
    std::vector<std::string> expected = *arguments;
    // commandArguments appends its second parameter, so the round trip ends with one extra
    // argument, "end".
    expected.push_back("end");
    EXPECT_EQ(*again, expected);
}

// In the third row c\"d becomes c"d, because a backslash before a quote makes the quote literal.
// In \\"e f" the two backslashes before the quote give one backslash and the quote opens a group,
// so the result is \e f. An empty address still counts and becomes an empty last argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandArguments,
    ::testing::Values(
        ArgumentsCase{"b.exe ", "https://example.org/", {"b.exe", "https://example.org/"}},
        ArgumentsCase{"\"C:\\Program Files\\B\\b.exe\" -osint -url ",
                      "https://example.org/",
                      {"C:\\Program Files\\B\\b.exe", "-osint", "-url", "https://example.org/"}},
        // The program's name keeps its backslashes; quotes group the other arguments.
        ArgumentsCase{"C:\\b\\b.exe \"a b\" c\\\"d \\\\\"e f\"", "x",
                      {"C:\\b\\b.exe", "a b", "c\"d", "\\e f", "x"}},
        // Nothing in the address is seen by a command interpreter, and its blanks,
        // quotes and backslashes stay in the one argument.
        ArgumentsCase{"b.exe ", "x&del c:\\* | \"q\" %PATH% a\\", {"b.exe", "x&del c:\\* | \"q\" %PATH% a\\"}},
        ArgumentsCase{"b.exe", "", {"b.exe", ""}}));

// A pair of quotes with nothing between them names no program, so the command is refused although
// an argument follows.
TEST(CommandArguments, RejectsAnEmptyCommand)
{
    EXPECT_FALSE(commandArguments("", "https://example.org/").has_value());
    EXPECT_FALSE(commandArguments(" \t ", "https://example.org/").has_value());
    EXPECT_FALSE(commandArguments("\"\" -x", "https://example.org/").has_value());
}
#endif

// The arguments to join, program first, and the exact line expected for them.
struct LineCase {
    std::vector<std::string> arguments;
    const char* line;
};

class WindowsCommandLine : public ::testing::TestWithParam<LineCase> {};

// This runs on every platform, as the function just builds a string and starts nothing.
TEST_P(WindowsCommandLine, QuotesWhatTheRuntimeWouldSplit)
{
    EXPECT_EQ(windowsCommandLine(GetParam().arguments), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLine,
    ::testing::Values(LineCase{{"b.exe", "https://example.org/"}, "\"b.exe\" https://example.org/"},
                      LineCase{{"C:\\P F\\b.exe", "-url", "a b"}, "\"C:\\P F\\b.exe\" -url \"a b\""},
                      LineCase{{"b", "say \"hi\""}, "\"b\" \"say \\\"hi\\\"\""},
                      LineCase{{"b", "a\\\"b"}, "\"b\" \"a\\\\\\\"b\""},
                      LineCase{{"b", "dir\\ x\\"}, "\"b\" \"dir\\ x\\\\\""},
                      LineCase{{"b", ""}, "\"b\" \"\""},
                      LineCase{{"b", "c:\\a\\b"}, "\"b\" c:\\a\\b"}));

// Records what openAddress asks of the outside world and answers as told.
class FakeLauncher final : public AddressLauncher {
public:
    // The shell fails unless a test says otherwise, so that openAddress goes on to the command.
    int shellResult = kErrorNoAssociation;
    // Left empty, it answers that no web-page command is registered.
    std::optional<std::string> command;
    int runResult = kOpenSucceeded;

    std::vector<std::string> shellOpens;
    // Counts the questions for a command, which tells "not asked" apart from "asked and none
    // found".
    int commandQueries = 0;
    // Each entry pairs the command after cutting with the encoded address, in the order of the
    // calls.
    std::vector<std::pair<std::string, std::string>> runs;

    int shellOpen(const std::string& address) override
    {
        shellOpens.push_back(address);
        return shellResult;
    }
    std::optional<std::string> webPageCommand() override
    {
        ++commandQueries;
        return command;
    }
    int runCommand(const std::string& cut, const std::string& address) override
    {
        runs.emplace_back(cut, address);
        return runResult;
    }
};

// A command is available here, yet it must be neither asked for nor run once the shell has
// succeeded. The shell's own value, 42, is returned and not a general success code.
TEST(OpenAddress, ShellSuccessIsReturnedAtOnce)
{
    FakeLauncher launcher;
    launcher.shellResult = 42;
    launcher.command = "browser %u";
    EXPECT_EQ(openAddress("mailto:\"A B\"<a@example.org>", launcher), 42);
    EXPECT_EQ(launcher.shellOpens, std::vector<std::string>{"mailto:%22A%20B%22%3Ca@example.org%3E"});
    EXPECT_EQ(launcher.commandQueries, 0);
    EXPECT_TRUE(launcher.runs.empty());
}

// With no command to fall back on, the shell's code is returned unchanged. The value 32 is
// included because it is the highest one that still counts as failure.
TEST(OpenAddress, WithoutAssociationTheShellResultDecides)
{
    for (const int shellResult : {0, 2, 5, 31, 32}) {
        FakeLauncher launcher;
        launcher.shellResult = shellResult;
        EXPECT_EQ(openAddress("https://www.example.org/", launcher), shellResult);
        // Exactly one question for each failure. The launcher is new in each round, so the count
        // does not add up over the loop.
        EXPECT_EQ(launcher.commandQueries, 1);
        EXPECT_TRUE(launcher.runs.empty());
    }
}

// The fallback gets the same encoded address as the shell. The option after the placeholder is
// dropped with it, and the blank before the placeholder remains.
TEST(OpenAddress, FailedShellRunsTheCutCommandWithTheEncodedAddress)
{
    FakeLauncher launcher;
    launcher.shellResult = kErrorNoAssociation;
#ifdef _WIN32
    launcher.command = "browser --new-window %1 --private-window";
#else
    launcher.command = "browser --new-window %U --private-window";
#endif
    launcher.runResult = kOpenSucceeded;
    EXPECT_EQ(openAddress("https://www.example.org/a b", launcher), kOpenSucceeded);
    ASSERT_EQ(launcher.runs.size(), 1u);
    EXPECT_EQ(launcher.runs[0].first, "browser --new-window ");
    EXPECT_EQ(launcher.runs[0].second, "https://www.example.org/a%20b");
}

// Nothing is cut and no blank is added here. That causes no clash with the address, because
// splitting appends it as a separate argument.
TEST(OpenAddress, CommandWithoutPlaceholderIsRunWhole)
{
    FakeLauncher launcher;
    launcher.command = "browser --new-window";
    openAddress("https://www.example.org/", launcher);
    ASSERT_EQ(launcher.runs.size(), 1u);
    EXPECT_EQ(launcher.runs[0].first, "browser --new-window");
}

// Both steps fail with different codes. The later one is returned, so the user is told about the
// program that could not be found.
TEST(OpenAddress, TheCommandsFailureDecidesOverTheShells)
{
    FakeLauncher launcher;
    launcher.shellResult = kErrorNoAssociation;
    launcher.command = "missing-browser %u";
    launcher.runResult = kErrorFileNotFound;
    EXPECT_EQ(openAddress("https://www.example.org/", launcher), kErrorFileNotFound);
}

// A result code and its text, without the heading that the full message puts before it.
struct TextCase {
    int code;
    const char* text;
};

class OpenErrorText : public ::testing::TestWithParam<TextCase> {};

// Checks the text alone and the full message together, so that both are seen to come from the same
// table.
TEST_P(OpenErrorText, IsTheTablesTextForTheCode)
{
    EXPECT_EQ(openErrorText(GetParam().code), GetParam().text);
    EXPECT_EQ(openErrorMessage(GetParam().code), std::string("Unable to open hyperlink:\n\n") + GetParam().text);
}

// Codes without an entry, such as 1 and 4 between the known ones, fall back to a text with the
// number in decimal. The rows for -7 and 2147483647 show that a negative number and the largest
// 32-bit int also get through.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenErrorText,
    ::testing::Values(
        TextCase{0, "The operating system is out\nof memory or resources."},
        TextCase{2, "The specified file was not found."}, TextCase{3, "The specified path was not found."},
        TextCase{5, "The operating system denied\naccess to the specified file."},
        TextCase{8, "There was not enough memory to complete the operation."},
        TextCase{11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        TextCase{26, "A sharing violation occurred. "},
        TextCase{27, "The filename association is\nincomplete or invalid."},
        TextCase{28, "The DDE transaction could not\nbe completed because the request timed out."},
        TextCase{29, "The DDE transaction failed."},
        TextCase{30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
                     "processed."},
        TextCase{31, "There is no application associated\nwith the given filename extension."},
        TextCase{32, "The specified dynamic-link library was not found."},
        TextCase{4, "Unknown Error (4) occurred."}, TextCase{1, "Unknown Error (1) occurred."},
        TextCase{33, "Unknown Error (33) occurred."}, TextCase{-7, "Unknown Error (-7) occurred."},
        TextCase{2147483647, "Unknown Error (2147483647) occurred."}));

// The limit follows the Windows shell's convention that values up to 32 are errors. Zero and
// negative values are failures too, and 33 is the smallest success.
TEST(OpenSucceeded, OnlyResultsAbove32)
{
    EXPECT_FALSE(openSucceeded(32));
    EXPECT_FALSE(openSucceeded(0));
    EXPECT_FALSE(openSucceeded(-1));
    EXPECT_TRUE(openSucceeded(33));
    EXPECT_TRUE(openSucceeded(kOpenSucceeded));
}

}  // namespace
}  // namespace quorvel::ui
