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
set(brelvane_icon_sizes 48x48 64x64 128x128 256x256)

install(TARGETS brelvane-shooter RUNTIME DESTINATION ${brelvane_gamedir})
install(FILES packaging/${brelvane_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${brelvane_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES docs/brelvane-shooter.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES LICENSE DESTINATION ${brelvane_docdir})

# What an install puts under its prefix, the game first; the install test
# reads this list (as a target property, so that it is known when the tests,
# which are configured before this file, are generated).
set(brelvane_installed
  ${brelvane_gamedir}/brelvane-shooter
  ${CMAKE_INSTALL_DATADIR}/applications/${brelvane_app_id}.desktop
  ${CMAKE_INSTALL_DATADIR}/metainfo/${brelvane_app_id}.metainfo.xml
  ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/brelvane-shooter.svg
  ${CMAKE_INSTALL_MANDIR}/man6/brelvane-shooter.6
  ${brelvane_docdir}/LICENSE)
foreach(size IN LISTS brelvane_icon_sizes)
  list(APPEND brelvane_installed ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps/brelvane-shooter.png)
endforeach()
set_property(TARGET brelvane-shooter PROPERTY BRELVANE_INSTALLED_FILES ${brelvane_installed})
