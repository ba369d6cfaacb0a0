# What `cmake --install` puts in place: the programs, the desktop entry, the AppStream
# data, the icons of the hicolor theme and the man pages. Included by the top
# CMakeLists.txt after every program's folder, so that the programs' targets exist here.
include(GNUInstallDirs)

# The release of PROJECT_VERSION: its date goes into the AppStream data, the man pages
# and the Debian changelog.
set(QUORVEL_RELEASE_DATE 2026-12-19)

# The maker's texts are the cache variables of res/about/about.cmake.
set(QUORVEL_SCREENSHOT_URL "${QUORVEL_ABOUT_SITE}screenshots/main-window.png" CACHE STRING
  "Web address of the main window's screenshot (docs/screenshot-10pt.png) for the AppStream data")

# The window's screenshot is published at QUORVEL_SCREENSHOT_URL; its size is read from
# the PNG header of docs/screenshot-10pt.png (width and height, big-endian, at offset 16).
file(READ ${PROJECT_SOURCE_DIR}/docs/screenshot-10pt.png quorvel_png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${quorvel_png_size}" 0 8 quorvel_hex)
math(EXPR QUORVEL_SCREENSHOT_WIDTH "0x${quorvel_hex}")
string(SUBSTRING "${quorvel_png_size}" 8 8 quorvel_hex)
math(EXPR QUORVEL_SCREENSHOT_HEIGHT "0x${quorvel_hex}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/screenshot-10pt.png)

# Each maker's text as XML character data.
function(quorvel_xml_text out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
foreach(name QUORVEL_ABOUT_AUTHOR_NAME QUORVEL_ABOUT_MAILBOX QUORVEL_ABOUT_SITE QUORVEL_SCREENSHOT_URL)
  quorvel_xml_text(${name}_XML "${${name}}")
endforeach()

set(quorvel_data_dir ${CMAKE_BINARY_DIR}/desktop-data)
# Made here: without the dialog (QUORVEL_BUILD_UI=OFF) no configured file creates it
# before the man page of quorvel-render is written into it.
file(MAKE_DIRECTORY ${quorvel_data_dir})
set(QUORVEL_METAINFO_MORE_BINARIES "")
set(QUORVEL_MAN_SEE_ALSO "")
if(TARGET quorvel-render)
  set(QUORVEL_METAINFO_MORE_BINARIES "\n    <binary>quorvel-render</binary>")
  set(QUORVEL_MAN_SEE_ALSO ".SH \"SEE ALSO\"\n.BR quorvel\\-render (1)\n")
endif()

# --- the programs -----------------------------------------------------------------
# Windows keeps a program's files in one folder of its own (Program Files\Quorvel, or
# wherever the portable zip is unpacked): the programs and the licence side by side.
set(quorvel_program_dir ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  set(quorvel_program_dir .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()
foreach(program quorvel quorvel-render)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${quorvel_program_dir})
    # Every symbol bound at start, so that the loader can make the whole table of
    # addresses read-only (full RELRO), as Debian's packages are built.
    if(NOT WIN32)
      set_property(TARGET ${program} APPEND PROPERTY LINK_OPTIONS LINKER:-z,relro,-z,now)
    endif()
  endif()
endforeach()

# The rest is for the desktops of Linux and its kind; Windows takes the icon and the
# version data from the executable's resources.
if(WIN32)
  return()
endif()

# --- the man pages, compressed as man expects them ------------------------------------
# quorvel takes no options, so its page is written by hand; quorvel-render's comes from
# its own --help and --version.
set(quorvel_man_pages "")
if(TARGET quorvel)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/man/quorvel.1.in ${quorvel_data_dir}/quorvel.1 @ONLY)
  list(APPEND quorvel_man_pages ${quorvel_data_dir}/quorvel.1)
endif()
if(TARGET quorvel-render)
  find_program(QUORVEL_HELP2MAN help2man)
  if(QUORVEL_HELP2MAN)
    # help2man dates the page from SOURCE_DATE_EPOCH: the release date, not the build's.
    # Under a locale without UTF-8 it turns the help's Russian labels into question marks.
    execute_process(COMMAND date -u -d "${QUORVEL_RELEASE_DATE}" +%s
      OUTPUT_VARIABLE quorvel_release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_custom_command(OUTPUT ${quorvel_data_dir}/quorvel-render.1
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${quorvel_release_epoch}
        ${QUORVEL_HELP2MAN} --no-info --no-discard-stderr --locale=C.UTF-8
        --name "write test tones and sweeps to sound files"
        --output ${quorvel_data_dir}/quorvel-render.1 $<TARGET_FILE:quorvel-render>
      COMMAND ${CMAKE_COMMAND} -DPAGE=${quorvel_data_dir}/quorvel-render.1
        -P ${CMAKE_CURRENT_LIST_DIR}/man/examples-line-by-line.cmake
      DEPENDS quorvel-render ${CMAKE_CURRENT_LIST_DIR}/man/examples-line-by-line.cmake
      COMMENT "Writing the man page of quorvel-render from its --help")
    list(APPEND quorvel_man_pages ${quorvel_data_dir}/quorvel-render.1)
  else()
    message(WARNING "help2man is missing: quorvel-render is installed without its man page")
  endif()
endif()
set(quorvel_man_archives "")
foreach(page ${quorvel_man_pages})
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9nkf ${page}
    DEPENDS ${page})
  list(APPEND quorvel_man_archives ${page}.gz)
endforeach()
if(quorvel_man_archives)
  add_custom_target(quorvel_man_pages ALL DEPENDS ${quorvel_man_archives})
  install(FILES ${quorvel_man_archives} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# --- the desktop entry, the AppStream data and the icons ------------------------------
if(TARGET quorvel)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvel.metainfo.xml.in
    ${quorvel_data_dir}/quorvel.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/quorvel.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${quorvel_data_dir}/quorvel.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(px 16 32 48 128 256)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/mainframe-${px}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps RENAME quorvel.png)
  endforeach()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/quorvel.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
