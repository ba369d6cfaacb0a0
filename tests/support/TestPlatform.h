// What the tests need of the operating system, in one form on every platform: the
// process id, fresh temporary folders and the environment.
#pragma once

#include <filesystem>
#include <string>

namespace quorvel::testsupport {

// The id of this process (keeps files of runs of several builds at once apart).
int processId();

// A new, empty folder under the system's temporary folder whose name starts with
// `stem`; an empty path when none could be made.
std::filesystem::path makeTempFolder(const std::string& stem);

// Sets or removes one environment variable of this process.
void setEnvironment(const char* name, const char* value);
void unsetEnvironment(const char* name);

// Makes a Russian locale the C library's locale (setlocale with LC_ALL): the first of
// the names each C runtime knows it by ("ru_RU.UTF-8" on glibc; "ru-RU" and
// "Russian_Russia.1251" on Windows). The name that worked, or nullptr when none did.
const char* useRussianLocale();

// A temporary folder of makeTempFolder, removed with everything in it at the end of
// its scope.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem) : m_path(makeTempFolder(stem)) {}
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace quorvel::testsupport
