# The files an installation holds, relative to its prefix and sorted: the list that the install
# check and the package check compare with what they find.
#   pelmora_installed_files(<out_var> <headless> <appstream id>)
function(pelmora_installed_files out_var headless appstream_id)
  set(files
    bin/pelmora
    bin/pelmora-trace
    share/doc/pelmora/changelog.gz
    share/doc/pelmora/copyright
    share/man/man1/pelmora-trace.1.gz)
  if(NOT headless)
    list(APPEND files
      share/applications/pelmora.desktop
      share/man/man1/pelmora.1.gz
      share/metainfo/${appstream_id}.metainfo.xml
      share/pelmora/Resources/eula.txt
      share/pelmora/Resources/fonts/Lato-Semibold.ttf
      share/pelmora/Resources/fonts/Oxanium-Medium.ttf
      share/pelmora/Resources/licenses.txt)
    foreach(size 32 48 64 128 256)
      list(APPEND files share/icons/hicolor/${size}x${size}/apps/pelmora.png)
    endforeach()
  endif()
  list(SORT files)
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# Fails with the difference when the files under `root` (relative to it) are not `expected`.
function(pelmora_compare_file_list root expected what)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT found)
  if(NOT found STREQUAL expected)
    set(extra ${found})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${found})
    message(FATAL_ERROR "${what} differ from the expected list.\n  not expected: ${extra}\n  missing: ${missing}")
  endif()
endfunction()
