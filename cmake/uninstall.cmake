# cmake -DNETLOUPE_INSTALL_RECORD=FILE -P cmake/uninstall.cmake
#
# Removes what the install recorded in FILE (or rather in the file that
# NETLOUPE_INSTALL_RECORD in the environment names, when it is set, as for
# the install) put in place: its files,
# then the folders it made, deepest first, where they are left empty. Files
# that are gone already are passed over; a folder that holds anything else
# stays. The record is removed last, so that a second run finds nothing.
if(NOT "$ENV{NETLOUPE_INSTALL_RECORD}" STREQUAL "")
  set(NETLOUPE_INSTALL_RECORD "$ENV{NETLOUPE_INSTALL_RECORD}")
endif()
if(NOT NETLOUPE_INSTALL_RECORD)
  message(FATAL_ERROR "uninstall: no record named (-DNETLOUPE_INSTALL_RECORD=FILE)")
endif()
if(NOT EXISTS "${NETLOUPE_INSTALL_RECORD}")
  message(STATUS "Nothing to uninstall: no install recorded in ${NETLOUPE_INSTALL_RECORD}")
  return()
endif()

file(STRINGS "${NETLOUPE_INSTALL_RECORD}" lines)
set(files)
set(dirs)
foreach(line IN LISTS lines)
  if(line MATCHES "^file (.*)$")
    list(APPEND files "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^dir (.*)$")
    list(APPEND dirs "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(failed FALSE)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
      message(WARNING "uninstall: ${file} is a folder now; left alone")
      continue()
    endif()
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(SEVERE_ERROR "uninstall: could not remove ${file}")
      set(failed TRUE)
    else()
      message(STATUS "Removed ${file}")
    endif()
  endif()
endforeach()

# Deepest first: a folder's own folders go before it.
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
    file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
    if(NOT left)
      file(REMOVE_RECURSE "${dir}")   # empty: nothing but the folder itself goes
      message(STATUS "Removed the folder ${dir}")
    endif()
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "uninstall: some files stayed; the record ${NETLOUPE_INSTALL_RECORD} is kept")
endif()
file(REMOVE "${NETLOUPE_INSTALL_RECORD}")
