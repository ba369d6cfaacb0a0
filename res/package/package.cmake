# The Debian package, built by CPack from the install rules of res/install.cmake:
#   cpack -G DEB --config build/CPackConfig.cmake -B build/package
# Included by the top CMakeLists.txt after res/install.cmake. The Windows installer and
# zip come from res/package/windows.cmake.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
  return()
endif()
if(NOT TARGET quorvel)
  return()
endif()

set(QUORVEL_PACKAGE_MAINTAINER "${QUORVEL_ABOUT_AUTHOR_NAME} <${QUORVEL_ABOUT_MAILBOX}>" CACHE STRING
  "Maintainer field of the Debian package, a name and a mailbox in angle brackets")
if(NOT QUORVEL_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "QUORVEL_PACKAGE_MAINTAINER must read \"Name <mailbox>\" "
    "(got \"${QUORVEL_PACKAGE_MAINTAINER}\")")
endif()

# The documents Debian asks of every package: the copyright (with the licence) and,
# since the package is its own upstream, a changelog in Debian's format.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE QUORVEL_LICENSE_TEXT)
string(STRIP "${QUORVEL_LICENSE_TEXT}" QUORVEL_LICENSE_TEXT)
execute_process(COMMAND date -u -R -d "${QUORVEL_RELEASE_DATE}"
  OUTPUT_VARIABLE QUORVEL_RELEASE_TIME_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set(quorvel_doc_dir ${CMAKE_BINARY_DIR}/package-docs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${quorvel_doc_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${quorvel_doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${quorvel_doc_dir}/changelog.gz
  COMMAND gzip -9nkf ${quorvel_doc_dir}/changelog
  DEPENDS ${quorvel_doc_dir}/changelog)
add_custom_target(quorvel_package_docs ALL DEPENDS ${quorvel_doc_dir}/changelog.gz)
install(FILES ${quorvel_doc_dir}/copyright ${quorvel_doc_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QUORVEL_ABOUT_AUTHOR_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test-tone generator with frequency sweeps")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_ABOUT_SITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program plays through ALSA's default device; these plugins lead it to the sound server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libasound2-plugins)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Quorvel plays a continuous test tone through the sound card and moves its
frequency between two limits over a chosen time, for checking loudspeakers,
headphones, rooms and audio chains by ear or with a meter.
.
It plays sine, square, sawtooth, triangle or white noise at a chosen level,
as a smooth linear sweep, a staircase of steps or a constant tone, once or
repeated, with optional dips in level near multiples of a chosen spacing, and
shows the current frequency in large type. The window's texts are in Russian.")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
