#include "ui/OpenAddress.h"

#include <array>
#include <cstdio>

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#include <shellapi.h>

#include <wx/string.h>
#else
#include <gio/gio.h>
#endif

namespace quorvel::ui {
namespace {

// The error table: one text for each code the shell and the command runner report.
struct ErrorText {
    int code;
    const char* text;
};

constexpr std::array<ErrorText, 13> kErrorTexts{{
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
}};

#ifdef __WXMSW__
constexpr std::array<std::string_view, 2> kPlaceholders{"\"%1\"", "%1"};
#else
// The field codes of a desktop entry's command line that stand for the address.
constexpr std::array<std::string_view, 5> kPlaceholders{"\"%u\"", "%u", "%U", "%f", "%F"};
#endif

bool keptInUri(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return false;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return false;
    default:
        return true;
    }
}

#ifdef __WXMSW__

std::wstring wide(const std::string& utf8)
{
    return wxString::FromUTF8(utf8).ToStdWstring();
}

// The default (unnamed) value of root\subkey as text; a registry status code.
LONG readDefaultValue(HKEY root, const std::wstring& subkey, std::string& value)
{
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    wchar_t buffer[260] = {};
    LONG size = sizeof buffer;
    status = RegQueryValueW(key, nullptr, buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return status;
    buffer[259] = L'\0';
    value = wxString(buffer).ToStdString(wxConvUTF8);
    return ERROR_SUCCESS;
}

// The shell, the ".htm" association under HKEY_CLASSES_ROOT, and WinExec.
class ShellLauncher final : public AddressLauncher {
public:
    int shellOpen(const std::string& address) override
    {
        HINSTANCE result = ShellExecuteW(nullptr, L"open", wide(address).c_str(), nullptr, nullptr, SW_SHOW);
        return static_cast<int>(reinterpret_cast<INT_PTR>(result));
    }

    std::optional<std::string> webPageCommand() override
    {
        std::string fileType;
        if (readDefaultValue(HKEY_CLASSES_ROOT, L".htm", fileType) != ERROR_SUCCESS)
            return std::nullopt;
        std::string command;
        if (readDefaultValue(HKEY_CLASSES_ROOT, wide(fileType + "\\shell\\open\\command"), command) != ERROR_SUCCESS)
            return std::nullopt;
        return command;
    }

    // The association's program is started directly (CreateProcess, no command
    // interpreter) with the address as one quoted argument of its own: a command line
    // glued from the command and a bare address, as WinExec would run it, would let
    // the address add arguments of its own.
    int runCommand(const std::string& command, const std::string& address) override
    {
        const std::optional<std::vector<std::string>> arguments = commandArguments(command, address);
        if (!arguments)
            return kErrorAssociationIncomplete;
        std::wstring line = wide(windowsCommandLine(*arguments));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOW;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return resultForError(GetLastError());
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return kOpenSucceeded;
    }

private:
    // WinExec's codes for CreateProcess's failures; others become -1 - the error, never
    // mistaken for a table code or a success.
    static int resultForError(DWORD error)
    {
        switch (error) {
        case ERROR_FILE_NOT_FOUND: return kErrorFileNotFound;
        case ERROR_PATH_NOT_FOUND: return 3;
        case ERROR_ACCESS_DENIED: return kErrorAccessDenied;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return kErrorOutOfMemory;
        case ERROR_BAD_FORMAT:
        case ERROR_BAD_EXE_FORMAT: return 11;
        default: return -1 - static_cast<int>(error);
        }
    }
};

#else

// The table's code for a GLib failure. Failures the table has no code for become
// -1 - the GLib error code: always negative, so never mistaken for a table code.
int resultFor(const GError* error)
{
    if (error == nullptr)
        return kOpenSucceeded;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NOT_SUPPORTED: return kErrorNoAssociation;
        case G_IO_ERROR_NOT_FOUND: return kErrorFileNotFound;
        case G_IO_ERROR_PERMISSION_DENIED: return kErrorAccessDenied;
        default: break;
        }
    } else if (error->domain == G_SPAWN_ERROR) {
        switch (error->code) {
        case G_SPAWN_ERROR_NOENT: return kErrorFileNotFound;
        case G_SPAWN_ERROR_NOMEM: return kErrorOutOfMemory;
        case G_SPAWN_ERROR_ACCES: return kErrorAccessDenied;
        default: break;
        }
    } else if (error->domain == G_SHELL_ERROR) {
        return kErrorAssociationIncomplete;
    }
    return -1 - error->code;
}

// GIO: the desktop's default handler for the URI, the default application for
// text/html, and a direct spawn of its command.
class GioLauncher final : public AddressLauncher {
public:
    int shellOpen(const std::string& address) override
    {
        GError* error = nullptr;
        g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
        const int result = resultFor(error);
        g_clear_error(&error);
        return result;
    }

    std::optional<std::string> webPageCommand() override
    {
        GAppInfo* info = g_app_info_get_default_for_type("text/html", FALSE);
        if (info == nullptr)
            return std::nullopt;
        std::optional<std::string> command;
        if (const char* line = g_app_info_get_commandline(info); line != nullptr && *line != '\0')
            command = line;
        g_object_unref(info);
        return command;
    }

    int runCommand(const std::string& command, const std::string& address) override
    {
        GError* error = nullptr;
        std::vector<std::string> arguments;
        if (std::optional<std::vector<std::string>> split = commandArguments(command, address))
            arguments = std::move(*split);
        else
            return kErrorAssociationIncomplete;
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the program itself; it runs on
        // after this returns.
        g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
        const int result = resultFor(error);
        g_clear_error(&error);
        return result;
    }
};

#endif

}  // namespace

AddressLauncher& systemLauncher()
{
#ifdef __WXMSW__
    static ShellLauncher launcher;
#else
    static GioLauncher launcher;
#endif
    return launcher;
}

std::span<const std::string_view> webPagePlaceholders()
{
    return kPlaceholders;
}

std::string cutAtPlaceholder(std::string_view command, std::span<const std::string_view> placeholders)
{
    for (std::string_view placeholder : placeholders) {
        if (const std::size_t at = command.find(placeholder); at != std::string_view::npos)
            return std::string(command.substr(0, at));
    }
    return std::string(command);
}

std::string percentEncodeAddress(std::string_view address)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(address.size());
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInUri(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0xF]);
        }
    }
    return encoded;
}

std::optional<std::vector<std::string>> commandArguments(const std::string& command, const std::string& address)
{
#ifdef __WXMSW__
    // The C runtime's rules (those of CommandLineToArgvW). The program's name ends at
    // its closing quote, or at the first blank when it is not quoted. In the other
    // arguments 2n backslashes and a quote give n backslashes and open or close a
    // quoted part, 2n+1 backslashes and a quote give n backslashes and a quote, and
    // other backslashes stand for themselves.
    std::vector<std::string> arguments;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    const std::size_t n = command.size();
    while (i < n && blank(command[i]))
        ++i;
    if (i == n)
        return std::nullopt;
    std::string program;
    if (command[i] == '"') {
        const std::size_t end = command.find('"', i + 1);
        program = command.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        i = end == std::string::npos ? n : end + 1;
    } else {
        while (i < n && !blank(command[i]))
            program.push_back(command[i++]);
    }
    if (program.empty())
        return std::nullopt;
    arguments.push_back(program);
    for (;;) {
        while (i < n && blank(command[i]))
            ++i;
        if (i == n)
            break;
        std::string argument;
        bool quoted = false;
        while (i < n && (quoted || !blank(command[i]))) {
            std::size_t backslashes = 0;
            while (i < n && command[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && command[i] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    argument.push_back('"');
                else
                    quoted = !quoted;
                ++i;
            } else {
                argument.append(backslashes, '\\');
                if (i < n && (quoted || !blank(command[i])))
                    argument.push_back(command[i++]);
            }
        }
        arguments.push_back(argument);
    }
    arguments.push_back(address);
    return arguments;
#else
    gint argc = 0;
    gchar** argv = nullptr;
    // Only splits and removes quotes; nothing is expanded or run.
    if (!g_shell_parse_argv(command.c_str(), &argc, &argv, nullptr))
        return std::nullopt;
    std::vector<std::string> arguments(argv, argv + argc);
    g_strfreev(argv);
    arguments.push_back(address);
    return arguments;
#endif
}

std::string windowsCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (k > 0)
            line.push_back(' ');
        if (k == 0) {
            // The program's name knows no escapes; it holds no quote on Windows.
            line.append("\"").append(argument).append("\"");
            continue;
        }
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line.append(argument);
            continue;
        }
        line.push_back('"');
        std::size_t backslashes = 0;
        for (const char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            line.push_back(c);
        }
        line.append(2 * backslashes, '\\');  // before the closing quote
        line.push_back('"');
    }
    return line;
}

int openAddress(const std::string& address, AddressLauncher& launcher)
{
    const std::string uri = percentEncodeAddress(address);
    const int shellResult = launcher.shellOpen(uri);
    if (openSucceeded(shellResult))
        return shellResult;
    const std::optional<std::string> command = launcher.webPageCommand();
    if (!command)
        return shellResult;
    return launcher.runCommand(cutAtPlaceholder(*command, webPagePlaceholders()), uri);
}

int openAddress(const std::string& address)
{
    return openAddress(address, systemLauncher());
}

std::string openErrorText(int code)
{
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code)
            return entry.text;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Unknown Error (%d) occurred.", code);
    return text;
}

std::string openErrorMessage(int code)
{
    return "Unable to open hyperlink:\n\n" + openErrorText(code);
}

}  // namespace quorvel::ui
