# cmake --build BUILD --target uninstall: removes the files the last install
# from this build put (install_manifest.txt), under DESTDIR as that install
# did, and then those of the folders it created (install_folders.txt) that
# are empty now. Nothing else: no folder that was there before, none that
# holds anything, nothing outside the manifest's folders.
#   MANIFEST, FOLDERS: the two lists
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (no install from this build)")
endif()
file(STRINGS "${MANIFEST}" files)
set(manifest_folders "")
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  cmake_path(GET path PARENT_PATH folder)
  while(NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
    list(APPEND manifest_folders "${folder}")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
  if(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "Cannot remove ${path}")
    endif()
  elseif(IS_DIRECTORY "${path}")
    message(STATUS "Left, a folder now: ${path}")
  else()
    message(STATUS "Not there: ${path}")
  endif()
endforeach()

list(REMOVE_DUPLICATES manifest_folders)
set(folders "")
if(EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" folders)
endif()
# Deepest first, so that a parent is empty once its children are gone.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(folder IN_LIST manifest_folders AND IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    # rmdir removes only an empty folder.
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      message(STATUS "Removing folder: ${folder}")
    endif()
  endif()
endforeach()
# The rest are of installs elsewhere (another DESTDIR).
list(REMOVE_ITEM folders ${manifest_folders})
list(JOIN folders "\n" text)
file(WRITE "${FOLDERS}" "${text}\n")
