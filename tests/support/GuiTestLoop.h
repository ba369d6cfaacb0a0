// Running the GUI tests of a test program under its wxApp.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>

namespace quorvel::testsupport {

// Runs every test. On MSW wxApp::Yield dispatches nothing unless an event loop is
// active, so there the tests run inside the application's main loop; the loop ends
// when they have run.
inline int runAllGuiTests() {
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

}  // namespace quorvel::testsupport
