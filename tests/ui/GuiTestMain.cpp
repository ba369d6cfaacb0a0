// The GUI tests' main: initialises wxWidgets on the test's display (Xvfb, started by
// scripts/xvfb-run-test.sh) and runs GoogleTest on the UI thread. Listing the tests
// needs no display.
//
// Two options of its own set the toolkit up as a user's settings would, before the
// toolkit starts: --gtk-font="FACE SIZE" writes a private GTK settings file that names
// the font (GTK only; elsewhere the option is ignored), --gdk-scale=N scales every
// window by N.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "tests/support/TestPlatform.h"
#include "tests/support/GuiTestLoop.h"

namespace {

// A wx assertion is a test failure, reported where it happened instead of in a box.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func.utf8_string() << ": "
                                          << cond.utf8_string() << " " << msg.utf8_string();
}

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The value of `--name=value` among the arguments, removed from them; empty if absent.
std::string takeOption(int& argc, char** argv, const char* name) {
    const std::string prefix = std::string("--") + name + "=";
    std::string value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return value;
}

// A private configuration directory whose GTK settings name `font`; removed at exit.
class PrivateGtkSettings {
public:
    explicit PrivateGtkSettings(const std::string& font) {
        m_dir = quorvel::testsupport::makeTempFolder("quorvel-gtk");
        if (m_dir.empty()) return;
        std::filesystem::create_directories(m_dir / "gtk-3.0");
        std::ofstream(m_dir / "gtk-3.0" / "settings.ini")
            << "[Settings]\ngtk-font-name=" << font << "\n";
        quorvel::testsupport::setEnvironment("XDG_CONFIG_HOME", m_dir.string().c_str());
    }
    ~PrivateGtkSettings() {
        std::error_code ignored;  // a leftover directory in /tmp harms no later run
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
    }

private:
    std::filesystem::path m_dir;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string font = takeOption(argc, argv, "gtk-font");
    const std::string scale = takeOption(argc, argv, "gdk-scale");
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

#ifdef __WXGTK__
    std::optional<PrivateGtkSettings> settings;
    if (!font.empty()) settings.emplace(font);
    if (!scale.empty()) setenv("GDK_SCALE", scale.c_str(), 1);
#endif
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "wxWidgets could not start (no display?)\n");
        return 1;
    }
    // Log messages go to stderr: a log box would wait for a click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(&failOnAssert);
    const int result = quorvel::testsupport::runAllGuiTests();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
