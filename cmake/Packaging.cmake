# The program as a desktop application: what `cmake --install` puts where (GNUInstallDirs)
# and the Debian package made of it (`make package`, CPack's DEB generator). The program
# goes to bin/ and finds its page extension relative to itself (src/shell/gtk), so a staged
# (DESTDIR) or moved installation runs as well as the packaged one.

# The application's identity is the manifest's: the desktop entry, the icon and the metainfo
# are named after it, and the package carries its version.
file(STRINGS ${PROJECT_SOURCE_DIR}/manifest/manifest.h pq_identity REGEX "k(Version|Identifier) = ")
string(REGEX MATCH "kIdentifier = \"([^\"]+)\"" _ "${pq_identity}")
set(PLUMQUILL_APP_ID ${CMAKE_MATCH_1})
string(REGEX MATCH "kVersion = \"([^\"]+)\"" _ "${pq_identity}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "manifest/manifest.h says version ${CMAKE_MATCH_1}, CMakeLists.txt ${PROJECT_VERSION}")
endif()
set(PLUMQUILL_PROGRAM_NAME plumquill)
set(PLUMQUILL_PACKAGE_MAINTAINER "Tarnwick Works <packages@tarnwickworks.invalid>" CACHE STRING
    "The package's maintainer: a name and a mail address")
execute_process(COMMAND date -u -R -d "${PLUMQUILL_RELEASE_DATE} 12:00" OUTPUT_VARIABLE PLUMQUILL_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(pq_out ${PROJECT_BINARY_DIR}/packaging)
set(pq_src ${PROJECT_SOURCE_DIR}/packaging)
configure_file(${pq_src}/app.desktop.in ${pq_out}/${PLUMQUILL_APP_ID}.desktop @ONLY)
configure_file(${pq_src}/metainfo.xml.in ${pq_out}/${PLUMQUILL_APP_ID}.metainfo.xml @ONLY)
configure_file(${pq_src}/plumquill.1.in ${pq_out}/plumquill.1 @ONLY)
configure_file(${pq_src}/changelog.in ${pq_out}/changelog @ONLY)

# The icon is drawn once, as SVG; the theme's fixed sizes are rendered from it.
find_program(PLUMQUILL_RSVG_CONVERT rsvg-convert REQUIRED)
set(pq_icon_sizes 16 22 24 32 48 64 128 256)
set(pq_generated)
foreach(pq_size IN LISTS pq_icon_sizes)
  set(pq_png ${pq_out}/icons/${pq_size}/${PLUMQUILL_APP_ID}.png)
  add_custom_command(OUTPUT ${pq_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pq_out}/icons/${pq_size}
    COMMAND ${PLUMQUILL_RSVG_CONVERT} --width ${pq_size} --height ${pq_size} --output ${pq_png} ${pq_src}/icon.svg
    DEPENDS ${pq_src}/icon.svg VERBATIM)
  list(APPEND pq_generated ${pq_png})
  install(FILES ${pq_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${pq_size}x${pq_size}/apps)
endforeach()
# Manual pages and the package's changelog are kept compressed, as Debian keeps them.
foreach(pq_file plumquill.1 changelog)
  add_custom_command(OUTPUT ${pq_out}/${pq_file}.gz
    COMMAND gzip -9 --no-name --force --keep ${pq_out}/${pq_file}
    DEPENDS ${pq_out}/${pq_file} VERBATIM)
  list(APPEND pq_generated ${pq_out}/${pq_file}.gz)
endforeach()
add_custom_target(plumquill-desktop-files ALL DEPENDS ${pq_generated})

install(TARGETS plumquill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pq_out}/${PLUMQUILL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pq_src}/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PLUMQUILL_APP_ID}.svg)
install(FILES ${pq_out}/${PLUMQUILL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pq_out}/plumquill.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pq_src}/copyright ${pq_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plumquill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray-resident quick notes for the desktop")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tovan-Ril waits in the tray: Ctrl+Alt+N pops up a small note window that stays"
    "on top, and Ctrl+Enter saves the note. Notes have categories with post-it"
    "windows, a board, a list viewer with a trash, text styles and attachments."
    "Every change is kept in rotating local backups, and a Google account can"
    "synchronise the notes through its Drive.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PLUMQUILL_WEB_HOST_URL})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PLUMQUILL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The libraries the binaries link are found by dpkg-shlibdeps; WebKitGTK is opened while the
# program runs (src/shell/gtk/webkit_library.h). A fresh system has no font with Hangul (the
# tray menu, the window titles and every label are Korean) nor with emoji ("🗑", "🎉"): any of
# Debian's Korean fonts will do.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libwebkit2gtk-4.1-0 (>= 2.42), fonts-noto-cjk | fonts-nanum | fonts-unfonts-core | fonts-baekmuk, fonts-noto-color-emoji")
# GNOME Shell shows tray icons only with this extension. Suggested, not recommended: it
# depends on GNOME Shell, which a recommendation would bring onto every other desktop.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
include(CPack)
