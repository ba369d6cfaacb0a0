# The maker's texts of the About box: the author's name, the support mailbox, the web
# site and the rights line. They are cache variables so that a build can name its real
# maker; the defaults are neutral and lie under the reserved example.org domain.
# Included by res/CMakeLists.txt; writes AboutTexts.h for res/AboutTemplate.cpp.
set(QUORVEL_ABOUT_AUTHOR_NAME "Quorvel developers" CACHE STRING
  "Display name of the mail recipient in the About box's mail link")
set(QUORVEL_ABOUT_MAILBOX "support@example.org" CACHE STRING
  "Support mailbox the About box's mail link writes to")
set(QUORVEL_ABOUT_SITE "https://www.example.org/" CACHE STRING
  "Absolute address of the maker's home page, ending in a slash")
set(QUORVEL_ABOUT_AUTHOR_LINE "Copyright (C) 2026 The Quorvel developers" CACHE STRING
  "The rights line of the About box")

if(NOT QUORVEL_ABOUT_SITE MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://[^/]+/")
  message(FATAL_ERROR "QUORVEL_ABOUT_SITE must be an absolute address such as "
    "https://www.example.org/ (got \"${QUORVEL_ABOUT_SITE}\")")
endif()
if(NOT QUORVEL_ABOUT_SITE MATCHES "/$")
  message(FATAL_ERROR "QUORVEL_ABOUT_SITE must end in a slash (got \"${QUORVEL_ABOUT_SITE}\")")
endif()
if(NOT QUORVEL_ABOUT_MAILBOX MATCHES "^[^@<>\" ]+@[^@<>\" ]+$")
  message(FATAL_ERROR "QUORVEL_ABOUT_MAILBOX must be a plain mailbox such as "
    "support@example.org (got \"${QUORVEL_ABOUT_MAILBOX}\")")
endif()
if(QUORVEL_ABOUT_AUTHOR_NAME MATCHES "[\"<>]")
  message(FATAL_ERROR "QUORVEL_ABOUT_AUTHOR_NAME may not contain quotes or angle brackets")
endif()

# The label shows the site without its scheme and final slash: "www.example.org".
string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://" "" quorvel_about_site_shown "${QUORVEL_ABOUT_SITE}")
string(REGEX REPLACE "/$" "" quorvel_about_site_shown "${quorvel_about_site_shown}")

# Each text becomes the body of a C string literal.
function(quorvel_about_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
quorvel_about_literal(QUORVEL_ABOUT_AUTHOR_NAME_LITERAL "${QUORVEL_ABOUT_AUTHOR_NAME}")
quorvel_about_literal(QUORVEL_ABOUT_MAILBOX_LITERAL "${QUORVEL_ABOUT_MAILBOX}")
quorvel_about_literal(QUORVEL_ABOUT_SITE_LITERAL "${QUORVEL_ABOUT_SITE}")
quorvel_about_literal(QUORVEL_ABOUT_SITE_SHOWN_LITERAL "${quorvel_about_site_shown}")
quorvel_about_literal(QUORVEL_ABOUT_AUTHOR_LINE_LITERAL "${QUORVEL_ABOUT_AUTHOR_LINE}")

set(quorvel_about_generated ${CMAKE_CURRENT_BINARY_DIR}/about-generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/AboutTexts.h.in
  ${quorvel_about_generated}/AboutTexts.h @ONLY)
get_filename_component(quorvel_about_template_source
  ${CMAKE_CURRENT_LIST_DIR}/../AboutTemplate.cpp ABSOLUTE)
set_source_files_properties(${quorvel_about_template_source} PROPERTIES
  INCLUDE_DIRECTORIES ${quorvel_about_generated})
