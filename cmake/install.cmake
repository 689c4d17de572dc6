# Installation and packaging.
#
# The game goes where Debian puts games: `games` under the prefix, so
# /usr/games for the package and /usr/local/games for a local install (both
# are on Debian's default PATH). Set BRELVANE_INSTALL_GAMEDIR=bin for a
# distribution that keeps games with the other programs.
include(GNUInstallDirs)

set(BRELVANE_INSTALL_GAMEDIR "games" CACHE STRING
    "Directory under the prefix for the game's executable (games or bin)")

install(TARGETS brelvane-shooter RUNTIME DESTINATION ${BRELVANE_INSTALL_GAMEDIR})
install(FILES packaging/brelvane-shooter.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES docs/brelvane-shooter.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# What an install puts under its prefix, the game first; the install test
# reads this list (as a target property, so that it is known when the tests,
# which are configured before this file, are generated).
set_property(TARGET brelvane-shooter PROPERTY BRELVANE_INSTALLED_FILES
  ${BRELVANE_INSTALL_GAMEDIR}/brelvane-shooter
  ${CMAKE_INSTALL_DATADIR}/applications/brelvane-shooter.desktop
  ${CMAKE_INSTALL_MANDIR}/man6/brelvane-shooter.6)

# `cpack -G DEB` in a build directory makes the Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelvane-shooter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brelvane Shooter maintainers <maintainers@brelvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-player arcade shooter")
set(CPACK_PACKAGE_DESCRIPTION
    "Steer a white ship, turn its fire direction and shoot the enemies that fall from the top of an 800 x 600 window. Score buys amulets in a shop; an amulet turns into a hit point.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executable links (versions as dpkg-shlibdeps finds them
# on Debian 12), and the font that fontconfig hands out as the default
# sans-serif bold face there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 5.2), libsdl2-2.0-0 (>= 2.0.18), libsdl2-ttf-2.0-0 (>= 2.0.15), libfontconfig1 (>= 2.12.6), fonts-dejavu-core")
include(CPack)
