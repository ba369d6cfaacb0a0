// ToneApp: the application object. Its whole working life is the modal run of the one
// main dialog; when that returns, the process ends without a message loop of its own.
// It parses no command line (unknown arguments are ignored without a word) and stores
// nothing.
#pragma once

#include <wx/app.h>

namespace quorvel {

class ToneApp : public wxApp {
public:
    // Deliberately not wxApp::OnInit: that would parse the command line and reject
    // arguments it does not know.
    bool OnInit() override;
    // Runs the main dialog modally, then ends: 0 whichever way the dialog ended, the
    // start-up failure (whose box has been shown) included.
    int OnRun() override;
};

}  // namespace quorvel
