# Helpers that give every target of the project the same language level, warnings and layout.
#
#   pelmora_add_library(<name> [SOURCES ...] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#       A static library (an INTERFACE library when there are no sources). The repository root
#       is its include directory, so headers are included as "folder/header.h".
#   pelmora_add_executable(<name> SOURCES ... [DEPS ...])
#       A program in build/bin.
#   pelmora_add_test(<name> SOURCES ... [DEPS ...] [GL] [SERIAL])
#       A GoogleTest program in build/tests, registered with CTest. GL tests need a display
#       and are skipped in headless builds. SERIAL tests run alone: they need the shared X
#       server's keyboard focus, which a window opened beside them would take (and Dear ImGui
#       clears its keys when its window loses the focus).
#   pelmora_add_bench(<name> SOURCES ... [DEPS ...])
#       A Google Benchmark program in build/bench (not run by CTest).
#   pelmora_add_fuzz(<name> SOURCES ... CORPUS <dir> [DEPS ...])
#       A libFuzzer target. With PELMORA_FUZZ (clang) a fuzzing program in build/fuzz; otherwise
#       a test that replays the saved corpus (seed files and former crashes) through it.
#
# Installation:
#   pelmora_install_directory(<dir> <destination> [EXCLUDE <name>...])
#       install(DIRECTORY) of a folder of the build or source tree, refusing any other.
#   pelmora_gzip(<file> <out_var>)
#       Makes <file>.gz at build time (gzip -9n: the smallest, with neither name nor time in
#       the header, as Debian wants documentation) and sets <out_var> to its path.
#   pelmora_install_man_page(<page>)
#       Installs the manual page <page> (named <name>.<section>) compressed into
#       <mandir>/man<section>.
#
# Layers (see docs/ARCHITECTURE.md):
#   pelmora_add_folders(<core|gui|program> <folder>...)
#       add_subdirectory() of each folder that has a CMakeLists.txt, its targets recorded as
#       belonging to the layer.
#   pelmora_check_layers()
#       Called once all targets exist: fails the configuration when a core target links,
#       directly or through other targets, GLFW, OpenGL, epoxy, Dear ImGui or a GUI target.

set(PELMORA_WARNINGS -Wall -Wextra)

# No code reads errno after a math function: without it, std::sqrt and its kin compile to one
# instruction instead of a call on the error path, and the per-pixel loops over them become
# vector code. The results are the same (the square root is correctly rounded either way).
add_compile_options(-fno-math-errno)

if(PELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PELMORA_FUZZ)
  # Everything the fuzz targets link is instrumented too: libFuzzer's coverage then follows the
  # code under test (not only the target's own file), and the sanitizers watch it. Undefined
  # behaviour stops the run, so that the fuzzer keeps the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PELMORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Records a target in the layer of the folder being added (PELMORA_LAYER, set by
# pelmora_add_folders and inherited by the folder's subfolders).
function(pelmora_record_layer name)
  if(PELMORA_LAYER STREQUAL "core")
    set_property(GLOBAL APPEND PROPERTY PELMORA_CORE_TARGETS ${name})
  elseif(PELMORA_LAYER STREQUAL "gui")
    set_property(GLOBAL APPEND PROPERTY PELMORA_GUI_TARGETS ${name})
  endif()
endfunction()

macro(pelmora_add_folders layer)
  set(_pelmora_previous_layer "${PELMORA_LAYER}")
  set(PELMORA_LAYER ${layer})
  foreach(_pelmora_folder ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_pelmora_folder}/CMakeLists.txt)
      add_subdirectory(${_pelmora_folder})
    endif()
  endforeach()
  set(PELMORA_LAYER "${_pelmora_previous_layer}")
endmacro()

# Libraries a core target may never reach: the window, the OpenGL loader and the user interface
# (names compared in lower case).
set(PELMORA_GUI_LIBRARY_REGEX "glfw|imgui|epoxy|opengl|^gl$|^-lgl$|libgl[.x]|^glew|^glu$" CACHE INTERNAL "")

function(pelmora_check_layers)
  get_property(core GLOBAL PROPERTY PELMORA_CORE_TARGETS)
  get_property(gui GLOBAL PROPERTY PELMORA_GUI_TARGETS)
  # Later targets sit higher in the tree: checking them first names the longest chain.
  list(REVERSE core)
  foreach(root IN LISTS core)
    # Breadth-first walk over the link dependencies; via_<target> holds the chain that led there.
    set(queue ${root})
    set(seen "")
    string(MAKE_C_IDENTIFIER "${root}" id)
    set(via_${id} "${root}")
    while(queue)
      list(POP_FRONT queue target)
      if(target IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${target})
      string(MAKE_C_IDENTIFIER "${target}" id)
      set(chain "${via_${id}}")
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
      foreach(item IN LISTS links interface_links)
        if(NOT item OR item MATCHES "-NOTFOUND$")
          continue()
        endif()
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item MATCHES "^\\$<")
          continue()
        endif()
        string(TOLOWER "${item}" lower)
        if(lower MATCHES "${PELMORA_GUI_LIBRARY_REGEX}" OR item IN_LIST gui)
          message(FATAL_ERROR "Core target ${root} links ${item} (${chain} -> ${item}): the core must build "
                              "without a window, OpenGL or Dear ImGui. Move the code that needs them to a GUI folder.")
        endif()
        if(TARGET ${item})
          get_target_property(aliased ${item} ALIASED_TARGET)
          if(aliased)
            set(item ${aliased})
          endif()
          string(MAKE_C_IDENTIFIER "${item}" next_id)
          if(NOT DEFINED via_${next_id})
            set(via_${next_id} "${chain} -> ${item}")
          endif()
          list(APPEND queue ${item})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

function(pelmora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  pelmora_record_layer(${name})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_features(${name} PUBLIC cxx_std_20)
    target_compile_options(${name} PRIVATE ${PELMORA_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_compile_features(${name} INTERFACE cxx_std_20)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

function(pelmora_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  pelmora_record_layer(${name})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PELMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# install(DIRECTORY) of a folder's contents, refused at configure time unless the folder is a
# folder of this build or source tree: an empty or unset variable would otherwise install "/",
# the whole root filesystem.
function(pelmora_install_directory dir destination)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  cmake_path(ABSOLUTE_PATH dir NORMALIZE OUTPUT_VARIABLE abs)
  cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${abs}" NORMALIZE in_build)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${abs}" NORMALIZE in_source)
  if("${dir}" STREQUAL "" OR "${abs}" STREQUAL "/" OR NOT (in_build OR in_source)
     OR "${abs}" STREQUAL "${PROJECT_BINARY_DIR}" OR "${abs}" STREQUAL "${PROJECT_SOURCE_DIR}")
    message(FATAL_ERROR "Refusing to install the folder \"${dir}\" into ${destination}: "
                        "not a folder inside the build or source tree")
  endif()
  set(excluded)
  foreach(name IN LISTS ARG_EXCLUDE)
    list(APPEND excluded PATTERN "${name}" EXCLUDE)
  endforeach()
  install(DIRECTORY "${abs}/" DESTINATION ${destination} ${excluded})
endfunction()

function(pelmora_gzip file out_var)
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  cmake_path(GET file FILENAME name)
  add_custom_command(OUTPUT "${file}.gz"
    COMMAND ${GZIP_EXECUTABLE} -9nkf "${file}"
    DEPENDS "${file}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${file}.gz")
  set(${out_var} "${file}.gz" PARENT_SCOPE)
endfunction()

function(pelmora_install_man_page page)
  cmake_path(GET page EXTENSION LAST_ONLY section)
  string(SUBSTRING "${section}" 1 -1 section)
  pelmora_gzip("${page}" compressed)
  install(FILES "${compressed}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

function(pelmora_add_test name)
  cmake_parse_arguments(ARG "GL;SERIAL" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_GL AND PELMORA_HEADLESS_ONLY)
    return()
  endif()
  pelmora_record_layer(${name})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PELMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  set(labels unit)
  if(ARG_GL)
    set(labels gl)
  endif()
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS "${labels}" RUN_SERIAL ${serial})
endfunction()

function(pelmora_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_options(${name} PRIVATE ${PELMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

function(pelmora_add_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(PELMORA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  else()
    add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    target_compile_options(${name}_replay PRIVATE ${PELMORA_WARNINGS})
    target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES LABELS unit)
    set(name ${name}_replay)
  endif()
  pelmora_record_layer(${name})
endfunction()
