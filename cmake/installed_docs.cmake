# The manual pages and the documents of /usr/share/doc/netloupe, as Debian
# installs them: compressed with gzip -9n (no name or time stamp inside, so
# the same sources give the same bytes), the copyright file in the
# machine-readable format, the changelog in Debian's.
find_program(GZIP_COMMAND gzip REQUIRED)
set(NETLOUPE_MAINTAINER "NETLOUPE maintainers <netloupe@example.org>" CACHE STRING
    "Name and mail address of the maintainer, for the package and its changelog")

set(docs_dir ${CMAKE_BINARY_DIR}/docs)
configure_file(doc/copyright ${docs_dir}/copyright @ONLY)
configure_file(doc/changelog.in ${docs_dir}/changelog @ONLY)

set(compressed)
foreach(source man/netloupe.1 man/nlconf.1 ${docs_dir}/changelog)
  cmake_path(GET source FILENAME name)
  cmake_path(ABSOLUTE_PATH source OUTPUT_VARIABLE source)
  add_custom_command(OUTPUT ${docs_dir}/${name}.gz
    COMMAND ${GZIP_COMMAND} -9n -c ${source} > ${docs_dir}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${docs_dir}/${name}.gz)
endforeach()
add_custom_target(installed_docs ALL DEPENDS ${compressed})

install(FILES ${docs_dir}/netloupe.1.gz ${docs_dir}/nlconf.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs_dir}/copyright ${docs_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
