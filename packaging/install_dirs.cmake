# Where an install puts things. A toy piano is a game: Debian keeps games in
# /usr/games and their data in /usr/share/games; a packager may choose
# bin and share/zodaruv instead, and the program finds its data either way.
include(GNUInstallDirs)
set(ZODARUV_INSTALL_BINDIR games CACHE STRING "Folder of the program, relative to the prefix or absolute")
set(ZODARUV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/games/zodaruv CACHE STRING
  "Folder of the program's data (drive D:), relative to the prefix or absolute")
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${ZODARUV_INSTALL_${dir}}")
    set(ZODARUV_INSTALL_FULL_${dir} ${ZODARUV_INSTALL_${dir}})
  else()
    set(ZODARUV_INSTALL_FULL_${dir} ${CMAKE_INSTALL_PREFIX}/${ZODARUV_INSTALL_${dir}})
  endif()
endforeach()

# Compiled into the program: drive D: where it is installed, and the same
# folder relative to the program's own, for an installed tree that moved.
set(ZODARUV_INSTALLED_DRIVE_D ${ZODARUV_INSTALL_FULL_DATADIR}/drive-d)
file(RELATIVE_PATH ZODARUV_DRIVE_D_FROM_BINDIR ${ZODARUV_INSTALL_FULL_BINDIR} ${ZODARUV_INSTALLED_DRIVE_D})
