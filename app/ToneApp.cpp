#include "app/ToneApp.h"

#include "ui/ToneDialog.h"

namespace quorvel {

bool ToneApp::OnInit() { return true; }

int ToneApp::OnRun() {
    ui::ToneDialog dialog(nullptr);
    SetTopWindow(&dialog);
    dialog.ShowModal();  // the result, -1 included, changes nothing
    SetTopWindow(nullptr);
    return 0;
}

}  // namespace quorvel
