# Installs tessera as a desktop program (the executable, its desktop entry, its icon in
# the hicolor theme, its AppStream metainfo, its manual page, copyright file and
# changelog) and packs it as a Debian package (cpack).

include(GNUInstallDirs)

# The reverse-DNS name that the desktop entry, the icon and the metainfo share.
set(TESSERA_APP_ID org.tessera_editor.tessera)
target_compile_definitions(tessera PRIVATE TESSERA_APP_ID="${TESSERA_APP_ID}")
# Date of the release named by PROJECT_VERSION, for the metainfo's release list and the
# changelog.
set(TESSERA_RELEASE_DATE 2026-12-20)
set(TESSERA_RELEASE_DATE_RFC2822 "Sun, 20 Dec 2026 00:00:00 +0000")
set(TESSERA_WEB_ADDRESS "https://tessera-editor.org" CACHE STRING
    "Home page of tessera, with docs/screenshots published under /screenshots")
set(TESSERA_MAINTAINER "tessera developers <tessera@tessera.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(data ${CMAKE_BINARY_DIR}/data)
set(desktop_entry ${CMAKE_SOURCE_DIR}/data/${TESSERA_APP_ID}.desktop)
set(metainfo ${data}/${TESSERA_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/data/${TESSERA_APP_ID}.metainfo.xml.in ${metainfo} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/copyright.in ${data}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/changelog.in ${data}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/tessera.1 ${data}/tessera.1 COPYONLY)

# Debian ships the changelog and the manual page compressed, without a time stamp.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(file changelog tessera.1)
  add_custom_command(OUTPUT ${data}/${file}.gz
                     COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${data}/${file}
                     DEPENDS ${data}/${file} VERBATIM)
  list(APPEND compressed ${data}/${file}.gz)
endforeach()
add_custom_target(tessera_data ALL DEPENDS ${compressed})

install(TARGETS tessera RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/assets/tessera.svg
        DESTINATION ${icon_theme}/scalable/apps RENAME ${TESSERA_APP_ID}.svg)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icon-${size}.png
          DESTINATION ${icon_theme}/${size}x${size}/apps RENAME ${TESSERA_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${data}/copyright ${data}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${data}/tessera.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop files must satisfy the freedesktop.org and AppStream validators.
if(BUILD_TESTING)
  function(tessera_add_validation_test name tool)
    find_program(${tool}_PROGRAM ${tool})
    if(${tool}_PROGRAM)
      add_test(NAME ${name} COMMAND ${${tool}_PROGRAM} ${ARGN})
    else()
      # Without the tool the check cannot run at all: say so and count it as skipped.
      add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env sh -c
               "echo '${tool} is not installed (scripts/install-deps installs it)'; exit 77")
      set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endfunction()
  tessera_add_validation_test(desktop_entry_valid desktop-file-validate ${desktop_entry})
  tessera_add_validation_test(metainfo_valid appstreamcli validate --pedantic --no-net ${metainfo})
endif()

# Debian package: `cpack -G DEB` in the build folder. Its dependencies are the libraries
# that dpkg-shlibdeps finds in the executable, and the fonts that stand in for the two
# faces of the View menu.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessera)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plain-text editor for writing Japanese, with writing aids")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "tessera edits one plain-text document at a time, with a Japanese user\n"
    "interface. It puts emoticons, character lines, letter templates, user\n"
    "phrases, proverbs, text bar graphs, random sentences and text pictures at\n"
    "the caret, composes readme files with a wizard, and reads and writes\n"
    "Shift_JIS (code page 932) and UTF-8 without losing a byte.")
set(CPACK_PACKAGE_CONTACT ${TESSERA_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-ipafont-mincho")
# Qt's own texts in Japanese, and a Japanese fall-back font for the interface.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
# Input methods for Qt 6 programs: fcitx5 through its Qt 6 module, IBus through Qt's own.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-frontend-qt6 | ibus")
include(CPack)
