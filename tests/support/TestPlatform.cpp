/*
 * Wraps the process id, temporary folders, environment and locale calls that differ between
 * systems. Failure to make a folder or find a locale is reported through the return value, an
 * empty path or nullptr.
 */
#include "support/TestPlatform.h"

#include <clocale>
#include <cstdlib>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace quorvel::testsupport {

int processId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

std::filesystem::path makeTempFolder(const std::string& stem) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return {};
    std::random_device seed;
    std::mt19937_64 random(seed() ^ static_cast<unsigned>(processId()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / (stem + "-" + std::to_string(processId()) + "-" + std::to_string(random() % 1000000000));
        // create_directory is false for a folder that already exists: try another name.
        if (std::filesystem::create_directory(candidate, error)) return candidate;
    }
    return {};
}

void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

void unsetEnvironment(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");  // an empty value removes the variable
#else
    ::unsetenv(name);
#endif
}

const char* useRussianLocale() {
    static const char* const kNames[] = {"ru_RU.UTF-8", "ru_RU.utf8", "ru-RU", "Russian_Russia.1251", "Russian"};
    for (const char* name : kNames) {
        // A refused name leaves the locale as it was; an accepted one stays in effect after the
        // return, so the caller has to restore it.
        if (std::setlocale(LC_ALL, name) != nullptr) return name;
    }
    return nullptr;
}

TempFolder::~TempFolder() {
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

}  // namespace quorvel::testsupport
