// The program's entry point: wxWidgets' own main, running ToneApp.
#include "app/ToneApp.h"
#include "res/VersionInfo.h"

// The version data, carried in the executable's own section so that it can be read
// without running the program: readelf -p .quorvel.version quorvel
[[gnu::used, gnu::section(".quorvel.version")]] static const char kVersionRecord[] =
    "ProductName=" QUORVEL_PRODUCT_NAME "\0"
    "FileVersion=" QUORVEL_VERSION_TEXT "\0"
    "ProductVersion=" QUORVEL_VERSION_TEXT "\0"
    "CompanyName=" QUORVEL_COMPANY_NAME "\0"
    "LegalCopyright=" QUORVEL_LEGAL_COPYRIGHT "\0"
    "SpecialBuild=" QUORVEL_SPECIAL_BUILD;

wxIMPLEMENT_APP(quorvel::ToneApp);
