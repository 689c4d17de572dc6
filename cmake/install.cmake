# SPDX-License-Identifier: MIT
# Installation.
#
# The game goes where it will be found on PATH. A system prefix (/usr for
# the Debian package, /usr/local by default) puts it in `games`, where Debian
# keeps games; any other prefix, such as ~/.local, in `bin` (Debian's
# ~/.profile puts ~/.local/bin on PATH, but no ~/.local/games). Set
# BRELVANE_INSTALL_GAMEDIR to choose the directory yourself.
include(GNUInstallDirs)

set(BRELVANE_INSTALL_GAMEDIR "" CACHE STRING
    "Directory under the prefix for the game's executable (empty: games under /usr or /usr/local, bin elsewhere)")
if(BRELVANE_INSTALL_GAMEDIR)
  set(brelvane_gamedir ${BRELVANE_INSTALL_GAMEDIR})
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
  set(brelvane_gamedir games)
else()
  set(brelvane_gamedir bin)
endif()

set(brelvane_app_id org.brelvane_shooter.BrelvaneShooter)
set(brelvane_docdir ${CMAKE_INSTALL_DATADIR}/doc/brelvane-shooter)

install(TARGETS brelvane-shooter RUNTIME DESTINATION ${brelvane_gamedir})
install(FILES packaging/${brelvane_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${brelvane_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES docs/brelvane-shooter.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES LICENSE DESTINATION ${brelvane_docdir})
