/* The program's version data. Read by the Windows resource script (quorvel.rc) and by
   C++ code alike, so it holds preprocessor definitions only. The numbers must match the
   project version in the top-level CMakeLists.txt. */
#ifndef QUORVEL_RES_VERSION_INFO_H
#define QUORVEL_RES_VERSION_INFO_H

#define QUORVEL_VERSION_NUMBERS 1, 0, 0, 1
#define QUORVEL_VERSION_TEXT "1.0.0.1"
#define QUORVEL_COMMENTS "Quorvel"
#define QUORVEL_COMPANY_NAME "The Quorvel developers"
#define QUORVEL_FILE_DESCRIPTION "Quorvel"
#define QUORVEL_INTERNAL_NAME "Quorvel.exe"
#define QUORVEL_LEGAL_COPYRIGHT "Copyright (C) 2026 The Quorvel developers"
#define QUORVEL_ORIGINAL_FILENAME "Quorvel.exe"
#define QUORVEL_PRODUCT_NAME "Quorvel"
#define QUORVEL_SPECIAL_BUILD "Built for the Quorvel test suite"

#endif
