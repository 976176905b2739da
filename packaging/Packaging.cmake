# The Debian package: `cpack -G DEB` in the build folder. CPack installs the project into a
# staging folder with the install rules above; the package's dependencies come from the
# executables' libraries (dpkg-shlibdeps) plus the QML modules the window loads at run
# time, which no executable links and so no tool can find.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wavelore)
set(CPACK_PACKAGE_VENDOR "Wavelore developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${WAVELORE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn your own music into an in-game radio station")
# Debian shows the long description as it stands, so its lines are broken here.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Wavelore turns your own music into an extra in-game radio station for\n"
  "Far Cry 5, Far Cry New Dawn and Far Cry 6. You choose the game, build a\n"
  "list of tracks from WAV, FLAC, MP3, Ogg or Opus files (converted to\n"
  "Wwise Encoded Media by Wavelore itself) or from .wem files, set each\n"
  "track's name, volume, length and play hours, and Wavelore\n"
  "writes one package file (.qpk, a zip archive) that a package installer\n"
  "applies to the game.\n"
  "\n"
  "This package holds the desktop program wavelore and the command-line\n"
  "packer wavelore-pack.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WAVELORE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WAVELORE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WAVELORE_BUILD_APP)
  # QtQuick and QtQuick.Controls.Basic, the modules they import (QtQml, QtQml.Models,
  # QtQml.WorkerScript, QtQuick.Templates), and hicolor for the icon theme's folders.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, hicolor-icon-theme")
  # Without these the window still runs: Wayland sessions fall back to X11, the file
  # pickers to Qt's own dialogs.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-gtk-platformtheme")
endif()
# A build whose install step keeps the user's files beside the program is meant for an
# unpacked folder, never for a system-wide package.
set(CPACK_WAVELORE_INSTALLED_LAYOUT ${WAVELORE_INSTALLED_LAYOUT})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackChecks.cmake)
include(CPack)
