# The Debian package: `cpack -G DEB` in the build folder. CPack installs the project into a
# staging folder with the install rules above; the package's dependencies come from the
# executables' libraries (dpkg-shlibdeps) plus the QML modules the window loads at run
# time, which no executable links and so no tool can find.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wavelore)
set(CPACK_PACKAGE_VENDOR "Wavelore developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${WAVELORE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WAVELORE_MAINTAINER}")
if(WAVELORE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WAVELORE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# One package per install component: wavelore-pack alone (no Qt, for servers and CI) and
# the window, which needs the packer and depends on exactly this version of it.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL pack)
set(CPACK_DEBIAN_PACK_PACKAGE_NAME wavelore-pack)
set(CPACK_DEBIAN_PACK_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENT_PACK_DESCRIPTION
  "build Far Cry radio station packages from the command line\n"
  "wavelore-pack writes the same radio station packages (.qpk) for Far Cry 5,\n"
  "Far Cry New Dawn and Far Cry 6 as the Wavelore window, with the same checks,\n"
  "from station list files, WEM files or ordinary audio files (WAV, FLAC, MP3,\n"
  "Ogg, Opus, AIFF), which it converts to Wwise Encoded Media itself. It also\n"
  "describes and decodes WEM files.\n"
  "\n"
  "This package needs no display and no Qt, for servers and scripted builds.")
string(REPLACE ";" "" CPACK_COMPONENT_PACK_DESCRIPTION "${CPACK_COMPONENT_PACK_DESCRIPTION}")
if(WAVELORE_BUILD_APP)
  list(APPEND CPACK_COMPONENTS_ALL window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME wavelore)
  set(CPACK_DEBIAN_WINDOW_FILE_NAME DEB-DEFAULT)
  set(CPACK_COMPONENT_WINDOW_DEPENDS pack)
  # Debian shows the long description as it stands, so its lines are broken here.
  set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "turn your own music into an in-game radio station\n"
    "Wavelore turns your own music into an extra in-game radio station for\n"
    "Far Cry 5, Far Cry New Dawn and Far Cry 6. You choose the game, build a\n"
    "list of tracks from WAV, FLAC, MP3, Ogg or Opus files (converted to\n"
    "Wwise Encoded Media by Wavelore itself) or from .wem files, set each\n"
    "track's name, volume, length and play hours, and Wavelore\n"
    "writes one package file (.qpk, a zip archive) that a package installer\n"
    "applies to the game.\n"
    "\n"
    "This package holds the desktop program wavelore. The command-line packer\n"
    "is in wavelore-pack.")
  string(REPLACE ";" "" CPACK_COMPONENT_WINDOW_DESCRIPTION "${CPACK_COMPONENT_WINDOW_DESCRIPTION}")
  # QtQuick and QtQuick.Controls.Basic, the modules they import (QtQml, QtQml.Models,
  # QtQml.WorkerScript, QtQuick.Templates), and hicolor for the icon theme's folders.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
      "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, hicolor-icon-theme")
  # Without these the window still runs: Wayland sessions fall back to X11, the file
  # pickers to Qt's own dialogs.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-wayland, qt6-gtk-platformtheme")
endif()
# A build whose install step keeps the user's files beside the program is meant for an
# unpacked folder, never for a system-wide package.
set(CPACK_WAVELORE_INSTALLED_LAYOUT ${WAVELORE_INSTALLED_LAYOUT})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackChecks.cmake)
include(CPack)
