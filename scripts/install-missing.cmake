# Copies into DESTINATION each file of SOURCE (one file, or every file of a folder) that
# DESTINATION does not hold yet. A file already there belongs to the shop and is never replaced.
#   cmake -DSOURCE=<file or folder> -DDESTINATION=<folder> -P install-missing.cmake
if(NOT DEFINED SOURCE OR NOT DEFINED DESTINATION)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<file or folder> -DDESTINATION=<folder> -P install-missing.cmake")
endif()
if(IS_DIRECTORY "${SOURCE}")
  file(GLOB files LIST_DIRECTORIES false "${SOURCE}/*")
else()
  set(files "${SOURCE}")
endif()
file(MAKE_DIRECTORY "${DESTINATION}")
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  set(target "${DESTINATION}/${name}")
  if(NOT EXISTS "${target}")
    # Under another name first: an interrupted build never leaves half a file under the real one.
    file(COPY_FILE "${file}" "${target}.part")
    file(RENAME "${target}.part" "${target}")
    message(STATUS "Installed ${target}")
  endif()
endforeach()
