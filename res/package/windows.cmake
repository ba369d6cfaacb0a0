# The Windows downloads, built by CPack from the install rules of res/install.cmake:
#   cpack --config build-windows/CPackConfig.cmake -B build-windows/dist
# gives Quorvel-<version>-win64-setup.exe (NSIS, a 64-bit installer) and the portable
# Quorvel-<version>-win64.zip. Included by res/package/package.cmake in a Windows build.
if(NOT TARGET quorvel)
  return()
endif()

# The maker's name, the rights line and the version come from the programs' own version
# block, so that the installer, the uninstall entry and the programs say the same.
file(STRINGS ${PROJECT_SOURCE_DIR}/res/VersionInfo.h quorvel_version_lines REGEX "^#define QUORVEL_")
foreach(line ${quorvel_version_lines})
  if(line MATCHES "^#define (QUORVEL_[A-Z_]+) \"(.*)\"$")
    set(quorvel_vi_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT quorvel_vi_QUORVEL_VERSION_TEXT STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "res/VersionInfo.h says version ${quorvel_vi_QUORVEL_VERSION_TEXT}, "
    "the project ${PROJECT_VERSION}")
endif()
set(QUORVEL_PUBLISHER "${quorvel_vi_QUORVEL_COMPANY_NAME}")
set(QUORVEL_COPYRIGHT "${quorvel_vi_QUORVEL_LEGAL_COPYRIGHT}")

find_program(QUORVEL_MAKENSIS makensis)
set(CPACK_GENERATOR ZIP)
if(QUORVEL_MAKENSIS)
  list(PREPEND CPACK_GENERATOR NSIS)
else()
  message(WARNING "makensis (Debian's nsis) is missing: no Windows installer, the zip only")
endif()

set(CPACK_PACKAGE_NAME Quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QUORVEL_PUBLISHER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test-tone generator with frequency sweeps")
set(CPACK_PACKAGE_FILE_NAME Quorvel-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvel)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvel)
set(CPACK_STRIP_FILES ON)

# The installer: this folder's NSIS.template.in instead of CPack's own, for a 64-bit
# installer in Russian and English whose uninstaller removes exactly what it installed.
set(CPACK_NSIS_PACKAGE_NAME Quorvel)
set(CPACK_NSIS_DISPLAY_NAME Quorvel)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_QUORVEL_PUBLISHER "${QUORVEL_PUBLISHER}")
set(CPACK_NSIS_QUORVEL_COPYRIGHT "${QUORVEL_COPYRIGHT}")
set(CPACK_NSIS_QUORVEL_ICON "${PROJECT_SOURCE_DIR}/res/icons/quorvel.ico")
set(CPACK_NSIS_QUORVEL_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# A version block takes four numbers.
string(REGEX MATCHALL "[0-9]+" quorvel_numbers "${PROJECT_VERSION}.0.0.0")
list(SUBLIST quorvel_numbers 0 4 quorvel_numbers)
list(JOIN quorvel_numbers "." CPACK_NSIS_QUORVEL_VERSION_NUMBERS)
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)

# The installer's name tells it from the zip; the zip holds one folder,
# Quorvel-<version>-win64, with the programs and the licence.
set(quorvel_cpack_options ${CMAKE_BINARY_DIR}/CPackWindowsOptions.cmake)
file(WRITE ${quorvel_cpack_options}
  "if(CPACK_GENERATOR STREQUAL \"NSIS\")\n"
  "  set(CPACK_PACKAGE_FILE_NAME \"Quorvel-${PROJECT_VERSION}-win64-setup\")\n"
  "else()\n"
  "  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${quorvel_cpack_options})
include(CPack)
