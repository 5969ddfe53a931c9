# The Debian package: `cpack` in the build folder makes vorkeep_VERSION_ARCH.deb. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorkeep)
set(CPACK_PACKAGE_VENDOR "The Vorkeep developers")
set(CPACK_PACKAGE_CONTACT "${VORKEEP_AUTHOR_EMAIL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "versioned backups of software projects")
# CPack writes the summary as the synopsis and indents these lines; an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vorkeep keeps versioned backups of software projects in .pbf archives, one
per project folder. A backup stores only new and changed files as a restore
point with a version number and a description. Restore points open as a tree
to restore from; stored versions of a file can be viewed and compared.

The package holds the desktop program (vorkeep) and a command-line tool
(vorkeep-cli) for scripts, cron and systemd timers.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vorkeep developers <${VORKEEP_AUTHOR_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORKEEP_WEB_SITE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
include(CPack)
