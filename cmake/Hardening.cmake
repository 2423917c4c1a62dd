# Debian's hardening for every build but the sanitizer and fuzzing ones: the flags that
# dpkg-buildflags gives with hardening=+all (fortified sources, a strong stack protector, format
# checks, full RELRO with immediate binding, stack clash and branch protection) and
# position-independent executables. The flags come from dpkg-buildflags itself, so the build
# follows what the distribution's packages use.
#
# Left out of its answer: the optimisation and debug levels (the build type's own) and the
# reproducible-build flags (-Wdate-time would flag the build date that --version prints on
# purpose). The sanitizer and fuzzing builds keep their own instrumentation only: fortified
# functions would check accesses before AddressSanitizer could report them. Debug builds have no
# optimisation, which _FORTIFY_SOURCE needs, and stay without it too.
option(PELMORA_HARDENING "Build with Debian's hardening flags (dpkg-buildflags, hardening=+all)" ON)

# Executables are position-independent (Debian's compilers already default to it).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

function(pelmora_enable_hardening)
  if(NOT PELMORA_HARDENING OR PELMORA_SANITIZE OR PELMORA_TSAN OR PELMORA_FUZZ)
    message(STATUS "Hardening flags: off")
    return()
  endif()
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (Debian package dpkg-dev) gives the hardening flags: run "
                        "scripts/install-deps.sh, or configure with -DPELMORA_HARDENING=OFF")
  endif()
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
              "DEB_${kind}_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
    endif()
    separate_arguments(${kind} UNIX_COMMAND "${flags}")
  endforeach()
  # Newer dpkg-buildflags (1.22 on) also protect against stack clashes and branch hijacking
  # (hardening features "stackclash" and "branch"), which hardening-check asks for; with an older
  # one the same flags are added here when the compiler takes them.
  execute_process(COMMAND ${DPKG_BUILDFLAGS} --query-features hardening OUTPUT_VARIABLE features)
  include(CheckCXXCompilerFlag)
  set(newer_features "stackclash|-fstack-clash-protection")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    list(APPEND newer_features "branch|-fcf-protection")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
    list(APPEND newer_features "branch|-mbranch-protection=standard")
  endif()
  foreach(pair IN LISTS newer_features)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 feature)
    list(GET pair 1 flag)
    string(MAKE_C_IDENTIFIER "PELMORA_HAS${flag}" supported)
    if(NOT features MATCHES "Feature: ${feature}\n")
      check_cxx_compiler_flag(${flag} ${supported})
      if(${supported})
        list(APPEND CFLAGS ${flag})
        list(APPEND CXXFLAGS ${flag})
      endif()
    endif()
  endforeach()

  set(optimised "$<NOT:$<CONFIG:Debug>>")
  add_compile_options(
    "$<$<AND:${optimised},$<COMPILE_LANGUAGE:C,CXX>>:${CPPFLAGS}>"
    "$<$<AND:${optimised},$<COMPILE_LANGUAGE:C>>:${CFLAGS}>"
    "$<$<AND:${optimised},$<COMPILE_LANGUAGE:CXX>>:${CXXFLAGS}>")
  add_link_options("$<${optimised}:${LDFLAGS}>")
  string(JOIN " " summary ${CPPFLAGS} ${CXXFLAGS} ${LDFLAGS})
  message(STATUS "Hardening flags (dpkg-buildflags): ${summary}")
endfunction()
pelmora_enable_hardening()
