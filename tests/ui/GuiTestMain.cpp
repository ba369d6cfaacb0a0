// The GUI tests' main: initialises wxWidgets on the test's display (Xvfb, started by
// scripts/xvfb-run-test.sh) and runs GoogleTest on the UI thread. Listing the tests
// needs no display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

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

// Runs every test. On MSW wxApp::Yield dispatches nothing unless an event loop is
// active, so there the tests run inside the application's main loop; the loop ends
// when they have run.
int runAllTests() {
#ifdef __WXMSW__
    int result = 1;
    wxTheApp->SetExitOnFrameDelete(false);
    wxTheApp->CallAfter([&result] {
        result = RUN_ALL_TESTS();
        wxTheApp->ExitMainLoop();
    });
    wxTheApp->OnRun();
    return result;
#else
    return RUN_ALL_TESTS();
#endif
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "wxWidgets could not start (no display?)\n");
        return 1;
    }
    // Log messages go to stderr: a log box would wait for a click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(&failOnAssert);
    const int result = runAllTests();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
