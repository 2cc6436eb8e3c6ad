# `cpack -G DEB` in the build folder makes a Debian package of what
# `cmake --install` installs; its runtime dependencies come from the
# libraries the programs link (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME netloupe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${NETLOUPE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode viewer and editor for VBBS mail packets")
set(CPACK_PACKAGE_DESCRIPTION
"NETLOUPE shows the messages of the mail packets a VBBS bulletin-board host
exchanges with its networks, one at a time with their header panel and
colour-coded or ANSI text, and saves a packet without the messages marked
deleted, putting a zipped packet back into its node archive.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
