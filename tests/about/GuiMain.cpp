// The window tests' main: wxWidgets is initialised once, then GoogleTest runs every
// test on the UI thread. Run it under scripts/xvfb-run-test.sh.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "tests/support/GuiTestLoop.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "wxWidgets could not start (is DISPLAY set?)\n");
        return 2;
    }
    // A logged error must not open a modal box that nobody closes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 2;
    }
    const int result = quorvel::testsupport::runAllGuiTests();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
