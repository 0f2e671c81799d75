# Run by an install, before its first file and after its last: finds the
# folders that the install creates and adds them to install_folders.txt
# beside the manifest, for the uninstall to remove once they are empty.
# Paths there include DESTDIR, so that an uninstall with another DESTDIR
# takes none of them.
#   zodaruv_install_step: before or after
#   zodaruv_install_destinations: the folders the rules install into, each
#     relative to the prefix or absolute, with "|TREE" where a rule copies
#     the folder TREE whole into it
#   zodaruv_install_record: install_folders.txt's path

# Run inside the install script, whose policies are older.
cmake_policy(VERSION 3.25)

function(zodaruv_with_destdir path out)
  if(NOT IS_ABSOLUTE "${path}")
    set(path "${CMAKE_INSTALL_PREFIX}/${path}")
  endif()
  cmake_path(NORMAL_PATH path)
  string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
  set(${out} "$ENV{DESTDIR}${path}" PARENT_SCOPE)
endfunction()

# Every folder an install may write into or create, with its ancestors.
function(zodaruv_install_candidates out)
  set(folders "")
  foreach(spec IN LISTS zodaruv_install_destinations)
    string(REPLACE "|" ";" spec "${spec}")
    list(GET spec 0 destination)
    zodaruv_with_destdir("${destination}" destination)
    set(leaves "${destination}")
    list(LENGTH spec parts)
    if(parts EQUAL 2)
      list(GET spec 1 tree)
      cmake_path(GET tree FILENAME name)
      list(APPEND leaves "${destination}/${name}")
      file(GLOB_RECURSE below LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
      foreach(path IN LISTS below)
        if(IS_DIRECTORY "${tree}/${path}")
          list(APPEND leaves "${destination}/${name}/${path}")
        endif()
      endforeach()
    endif()
    foreach(folder IN LISTS leaves)
      while(NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
        list(APPEND folders "${folder}")
        cmake_path(GET folder PARENT_PATH folder)
      endwhile()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

if(zodaruv_install_step STREQUAL "before")
  zodaruv_install_candidates(candidates)
  set(zodaruv_absent_folders "")
  foreach(folder IN LISTS candidates)
    if(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
      list(APPEND zodaruv_absent_folders "${folder}")
    endif()
  endforeach()
  return()
endif()

zodaruv_install_candidates(candidates)
set(created "")
if(EXISTS "${zodaruv_install_record}")
  # A second install over the first creates nothing, but the folders the
  # first created are still the program's; so are those of an install
  # under another DESTDIR, which the uninstall tells apart by their paths.
  file(STRINGS "${zodaruv_install_record}" created)
endif()
list(APPEND created ${zodaruv_absent_folders})
list(REMOVE_DUPLICATES created)
set(kept "")
foreach(folder IN LISTS created)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    list(APPEND kept "${folder}")
  endif()
endforeach()
# The deepest first, as the uninstall removes them.
list(SORT kept ORDER DESCENDING)
list(JOIN kept "\n" text)
file(WRITE "${zodaruv_install_record}" "${text}\n")

foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  cmake_path(GET file PARENT_PATH folder)
  if(NOT "$ENV{DESTDIR}${folder}" IN_LIST candidates)
    message(AUTHOR_WARNING "${folder} is not among the install's folders: the uninstall leaves it")
  endif()
endforeach()
