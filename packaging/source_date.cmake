# SOURCE_DATE_EPOCH, the moment that every date the build embeds and every
# time stamp in the package is taken from, so that two builds of one tree
# give the same bytes: the caller's when set, else the tree's own last
# commit, or in a source tarball made by git archive, the commit date it
# wrote into packaging/source_date_epoch.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ZODARUV_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  file(READ ${CMAKE_CURRENT_LIST_DIR}/source_date_epoch archived_epoch)
  string(STRIP "${archived_epoch}" archived_epoch)
  find_package(Git QUIET)
  if(archived_epoch MATCHES "^[0-9]+$")
    set(ZODARUV_SOURCE_DATE_EPOCH ${archived_epoch})
  elseif(GIT_FOUND)
    # Only when the tree is a work tree of its own, not a folder of some
    # other repository (a packaging repository holding the sources).
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --git-path logs/HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git_paths RESULT_VARIABLE git_failed ERROR_QUIET
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" git_paths "${git_paths}")
    list(GET git_paths 0 git_top)
    file(REAL_PATH "${git_top}" git_top)
    file(REAL_PATH ${CMAKE_SOURCE_DIR} source_top)
    if(NOT git_failed AND git_top STREQUAL source_top)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE ZODARUV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # A new commit or checkout moves HEAD's log: configure again.
      list(GET git_paths 1 head_log)
      cmake_path(ABSOLUTE_PATH head_log BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
      if(EXISTS ${head_log})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
      endif()
    endif()
  endif()
endif()
if(NOT ZODARUV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(WARNING "No SOURCE_DATE_EPOCH, no git history and no archived commit date: "
    "the package's time stamps and the manual's date will be today's")
  string(TIMESTAMP ZODARUV_SOURCE_DATE_EPOCH "%s" UTC)
endif()
# string(TIMESTAMP) and cpack read it from the environment.
set(ENV{SOURCE_DATE_EPOCH} ${ZODARUV_SOURCE_DATE_EPOCH})
