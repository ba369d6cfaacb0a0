// Reads what an installation left behind, the way the shell and the Settings app read
// it, for tests/windows/package-test.sh. Prints UTF-8 on stdout.
//   quorvel_install_probe shortcut PATH.lnk    the shortcut's target
//   quorvel_install_probe folder programs|desktop   the all-users Start-menu programs
//                                                    folder, or the public desktop
//   quorvel_install_probe uninstall-entry KEY   every value of the 64-bit uninstall
//                                                    entry KEY, "name=text" or
//                                                    "name=#number"; status 2 without it
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

void printLine(const std::wstring& text) {
    const std::string line = utf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

int shortcutTarget(const wchar_t* path) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return 3;
    IPersistFile* file = nullptr;
    int status = 4;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(path, STGM_READ))) {
            // The item list names the target in UTF-16, as the shell opens it; the
            // link's plain path is kept in the ANSI code page too, which may not hold
            // the folder's letters.
            wchar_t target[MAX_PATH] = {};
            PIDLIST_ABSOLUTE items = nullptr;
            if (SUCCEEDED(link->GetIDList(&items)) && items != nullptr && SHGetPathFromIDListW(items, target)) {
                printLine(target);
                status = 0;
            } else if (link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) {
                printLine(target);
                status = 0;
            }
            CoTaskMemFree(items);
        }
        file->Release();
    }
    link->Release();
    return status;
}

int folder(const std::wstring& which) {
    const int id = which == L"programs" ? CSIDL_COMMON_PROGRAMS
                   : which == L"desktop" ? CSIDL_COMMON_DESKTOPDIRECTORY
                                         : -1;
    if (id < 0) return 1;
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path))) return 3;
    printLine(path);
    return 0;
}

int uninstallEntry(const std::wstring& name) {
    const std::wstring keyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return 2;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD nameLength = 256;
        BYTE data[4096];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        std::wstring line = std::wstring(valueName, nameLength) + L"=";
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            std::wstring text(reinterpret_cast<const wchar_t*>(data), dataSize / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            line += text;
        } else if (type == REG_DWORD && dataSize == sizeof(DWORD)) {
            DWORD number = 0;
            std::memcpy(&number, data, sizeof number);
            line += L"#" + std::to_wstring(number);
        } else {
            line += L"?type " + std::to_wstring(type);
        }
        printLine(line);
    }
    RegCloseKey(key);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: quorvel_install_probe shortcut PATH | folder programs|desktop | uninstall-entry KEY\n",
                   stderr);
        return 1;
    }
    const std::wstring command = argv[1];
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = 1;
    if (command == L"shortcut") status = shortcutTarget(argv[2]);
    else if (command == L"folder") status = folder(argv[2]);
    else if (command == L"uninstall-entry") status = uninstallEntry(argv[2]);
    CoUninitialize();
    std::fflush(stdout);
    return status;
}
