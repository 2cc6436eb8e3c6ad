# What a real install put in place, kept in a record of our own so that
# `cmake --build build --target uninstall` removes exactly that: the files of
# the last `cmake --install` into its prefix, and the folders it made.
#
# Staged installs are not recorded: cpack and the tests install with DESTDIR
# set, and `cmake --install` rewrites install_manifest.txt for those too.
# NETLOUPE_INSTALL_RECORD in the environment names another record, for an
# install that must leave this build's record alone.
#
# Included twice: before the first install() rule (NETLOUPE_INSTALL_RECORD_PART
# start), where it notes which folders of the install's destinations do not
# exist yet, and after the last one (end), where it writes the record.
set(NETLOUPE_INSTALL_RECORD_DEFAULT ${CMAKE_BINARY_DIR}/install_record.txt)

if(NETLOUPE_INSTALL_RECORD_PART STREQUAL "start")
  install(CODE "
    set(_netloupe_record \"\$ENV{NETLOUPE_INSTALL_RECORD}\")
    if(NOT _netloupe_record)
      set(_netloupe_record \"${NETLOUPE_INSTALL_RECORD_DEFAULT}\")
    endif()
    set(_netloupe_made_dirs)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      foreach(_dir ${NETLOUPE_INSTALL_DESTINATIONS})
        if(NOT IS_ABSOLUTE \"\${_dir}\")
          set(_dir \"\${CMAKE_INSTALL_PREFIX}/\${_dir}\")
        endif()
        cmake_path(NORMAL_PATH _dir)
        string(REGEX REPLACE \"/+$\" \"\" _dir \"\${_dir}\")
        while(_dir AND NOT IS_DIRECTORY \"\${_dir}\")
          list(APPEND _netloupe_made_dirs \"\${_dir}\")
          cmake_path(GET _dir PARENT_PATH _dir)
        endwhile()
      endforeach()
    endif()
  ")
else()
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      # Folders an earlier install into the same prefix made stay ours while they exist.
      set(_netloupe_old_prefix)
      set(_netloupe_old_dirs)
      if(EXISTS \"\${_netloupe_record}\")
        file(STRINGS \"\${_netloupe_record}\" _lines)
        foreach(_line IN LISTS _lines)
          if(_line MATCHES \"^prefix (.*)$\")
            set(_netloupe_old_prefix \"\${CMAKE_MATCH_1}\")
          elseif(_line MATCHES \"^dir (.*)$\")
            list(APPEND _netloupe_old_dirs \"\${CMAKE_MATCH_1}\")
          endif()
        endforeach()
      endif()
      if(_netloupe_old_prefix STREQUAL CMAKE_INSTALL_PREFIX)
        foreach(_dir IN LISTS _netloupe_old_dirs)
          if(IS_DIRECTORY \"\${_dir}\")
            list(APPEND _netloupe_made_dirs \"\${_dir}\")
          endif()
        endforeach()
      endif()
      list(REMOVE_DUPLICATES _netloupe_made_dirs)
      set(_text \"prefix \${CMAKE_INSTALL_PREFIX}\\n\")
      foreach(_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        string(APPEND _text \"file \${_file}\\n\")
      endforeach()
      foreach(_dir IN LISTS _netloupe_made_dirs)
        string(APPEND _text \"dir \${_dir}\\n\")
      endforeach()
      file(WRITE \"\${_netloupe_record}\" \"\${_text}\")
      message(STATUS \"Recorded for uninstall: \${_netloupe_record}\")
    endif()
  ")
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DNETLOUPE_INSTALL_RECORD=${NETLOUPE_INSTALL_RECORD_DEFAULT}
            -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing what the last cmake --install put in place"
    USES_TERMINAL VERBATIM)
endif()
