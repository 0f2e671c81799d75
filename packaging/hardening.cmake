# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all), here in the build itself so that a plain cmake --install
# gives the same program as the package. A flag the user's CXXFLAGS or
# LDFLAGS already decide (either way: -fno-stack-protector counts too) is
# left to them.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(ZODARUV_HARDENING "Build with Debian's hardening flags" ON)
if(NOT ZODARUV_HARDENING OR EMSCRIPTEN)
  return()
endif()

set(user_compile_flags " ${CMAKE_CXX_FLAGS} ")
set(user_link_flags " ${CMAKE_EXE_LINKER_FLAGS} ")

# flag: what is added; decided: a regular expression for the user's flags
# that already settle it.
function(zodaruv_harden kind flag decided)
  if(kind STREQUAL "link")
    if(NOT user_link_flags MATCHES "${decided}")
      add_link_options(${flag})
    endif()
    return()
  endif()
  if(user_compile_flags MATCHES "${decided}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "zodaruv_has${flag}" supported)
  check_cxx_compiler_flag(${flag} ${supported})
  if(${supported})
    add_compile_options(${flag})
  endif()
endfunction()

zodaruv_harden(compile -fstack-protector-strong " -f(no-)?stack-protector")
zodaruv_harden(compile -fstack-clash-protection " -f(no-)?stack-clash-protection")
zodaruv_harden(compile -fcf-protection " -f(no-)?cf-protection")
zodaruv_harden(compile -Wformat " -W(no-)?format(=[0-9])? ")
zodaruv_harden(compile -Wdate-time " -W(no-)?date-time ")
zodaruv_harden(compile -Werror=format-security "format-security")
zodaruv_harden(link -Wl,-z,relro "relro")
zodaruv_harden(link -Wl,-z,now "-z,now|-z now|-z,lazy|-z lazy")

# The fortified functions need the optimiser: without it they are not
# used and the compiler warns.
if(NOT user_compile_flags MATCHES "_FORTIFY_SOURCE")
  set(optimised_configs Release RelWithDebInfo MinSizeRel)
  if(user_compile_flags MATCHES " -O([1-3sz]|fast)? " AND NOT user_compile_flags MATCHES " -O0 ")
    list(APPEND optimised_configs None Debug)
  endif()
  list(JOIN optimised_configs "," configs)
  add_compile_definitions($<$<CONFIG:${configs}>:_FORTIFY_SOURCE=2>)
endif()

if(NOT user_compile_flags MATCHES " -f(no-)?(pie|PIE|pic|PIC) " AND NOT user_link_flags MATCHES " -(no-)?pie ")
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
