# Where an install puts things. A toy piano is a game: Debian keeps games in
# /usr/games and their data in /usr/share/games; a packager may choose
# bin and share/zodaruv instead, and the program finds its data either way.
include(GNUInstallDirs)
set(ZODARUV_INSTALL_BINDIR games CACHE STRING "Folder of the program, relative to the prefix")
set(ZODARUV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/games/zodaruv CACHE STRING
  "Folder of the program's data (drive D:), relative to the prefix")

# Compiled into the program: drive D: where it is installed, and the same
# folder relative to the program's own, for an installed tree that moved.
set(ZODARUV_INSTALLED_DRIVE_D ${CMAKE_INSTALL_PREFIX}/${ZODARUV_INSTALL_DATADIR}/drive-d)
file(RELATIVE_PATH ZODARUV_DRIVE_D_FROM_BINDIR
  ${CMAKE_INSTALL_PREFIX}/${ZODARUV_INSTALL_BINDIR} ${ZODARUV_INSTALLED_DRIVE_D})
