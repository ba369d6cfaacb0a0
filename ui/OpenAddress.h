// Opening a link's address: the platform's "open" first, then the web-page
// association's own command; the texts that report a failure.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class wxWindow;

namespace quorvel::ui {

// Results follow the shell's convention: above 32 is success, 0..32 are the failure
// codes of the error table, anything else is a failure the table does not know.
inline constexpr int kOpenSucceeded = 33;
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorOutOfMemory = 8;
inline constexpr int kErrorAssociationIncomplete = 27;
inline constexpr int kErrorNoAssociation = 31;

inline bool openSucceeded(int result) { return result > 32; }

// The outside world that openAddress uses; the real one is systemLauncher(), tests
// substitute their own. Every call runs on the UI thread and may block it.
class AddressLauncher {
public:
    virtual ~AddressLauncher() = default;
    // The platform's "open" of `address` (UTF-8, already a valid URI).
    virtual int shellOpen(const std::string& address) = 0;
    // The command line of the program that opens web pages, with its placeholder;
    // nothing when there is no such program or it has no command line.
    virtual std::optional<std::string> webPageCommand() = 0;
    // Runs `command` (already cut at its placeholder) with `address` as its last
    // argument. The address is never reinterpreted by a shell.
    virtual int runCommand(const std::string& command, const std::string& address) = 0;
};

// The platform's launcher: GIO off Windows, the shell and the registry on Windows.
AddressLauncher& systemLauncher();

// The placeholders that stand for the address in the web-page command, in the order
// they are searched: "%1" then %1 on Windows; "%u", %u, %U, %f, %F elsewhere.
std::span<const std::string_view> webPagePlaceholders();

// `command` cut at the first character of the first placeholder found (the placeholders
// are tried in turn, each searched from the start); the whole command when none occurs.
std::string cutAtPlaceholder(std::string_view command, std::span<const std::string_view> placeholders);

// `address` with every byte that may not stand in a URI as it is written percent-encoded
// (%XX, upper-case hex): controls, blank, '"', '<', '>', '\', '^', '`', '{', '|', '}'
// and every byte of a non-ASCII character. Reserved characters and '%' are kept, so an
// address that is already valid comes back unchanged.
std::string percentEncodeAddress(std::string_view address);

// The argument vector for running `command` with `address` appended: the command split
// as a shell would split it (on Windows: as the C runtime splits a command line), nothing
// expanded, then the address as one argument of its own. Nothing when the command is
// empty or its quoting is broken (Windows knows no broken quoting).
std::optional<std::vector<std::string>> commandArguments(const std::string& command, const std::string& address);

// The Windows command line that the C runtime splits back into `arguments`: the first
// (the program) in quotes, each other one as it is when it has no blank or quote, else
// quoted with its quotes and the backslashes before them escaped.
std::string windowsCommandLine(const std::vector<std::string>& arguments);

// Opens `address` (UTF-8, readable form): the platform's "open" of its percent-encoded
// form; when that fails, the web-page command cut at its placeholder with the address
// appended. Returns the deciding result: the command's when one was found, else the
// open's.
int openAddress(const std::string& address, AddressLauncher& launcher);
int openAddress(const std::string& address);

// The error table's text for `code`; "Unknown Error (<code>) occurred." for a code it
// lacks.
std::string openErrorText(int code);

// "Unable to open hyperlink:\n\n" followed by the text for `code`.
std::string openErrorMessage(int code);

}  // namespace quorvel::ui
