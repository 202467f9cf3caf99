# What `cmake --install` puts in place and what `cpack -G DEB` packs
# (scripts/build-deb.sh): the executable, the man page, the bash and zsh
# completions and the copyright file, under /usr in the package.
include(GNUInstallDirs)

if(NOT CMAKE_CROSSCOMPILING)
  # The man page and the completions are written from templates, their
  # option lists and version filled in from the program's option table.
  set(GRIDPACK_MAN_SOURCE ${PROJECT_BINARY_DIR}/docs/gridpack.1)
  set(GRIDPACK_BASH_COMPLETION ${PROJECT_BINARY_DIR}/packaging/completion/gridpack.bash)
  set(GRIDPACK_ZSH_COMPLETION ${PROJECT_BINARY_DIR}/packaging/completion/_gridpack)
  foreach(doc man:${PROJECT_SOURCE_DIR}/docs/gridpack.1.in:${GRIDPACK_MAN_SOURCE}
              bash:${PROJECT_SOURCE_DIR}/packaging/completion/gridpack.bash.in:${GRIDPACK_BASH_COMPLETION}
              zsh:${PROJECT_SOURCE_DIR}/packaging/completion/_gridpack.in:${GRIDPACK_ZSH_COMPLETION})
    string(REPLACE ":" ";" doc "${doc}")
    list(GET doc 0 kind)
    list(GET doc 1 template)
    list(GET doc 2 output)
    get_filename_component(output_dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
      COMMAND gridpack_generate_docs ${kind} ${template} ${output}
      DEPENDS gridpack_generate_docs ${template}
      VERBATIM)
  endforeach()

  # Debian keeps man pages compressed, without a time stamp (gzip -n), so
  # the package's bytes do not depend on when it was built.
  set(GRIDPACK_MAN_PAGE ${PROJECT_BINARY_DIR}/packaging/gridpack.1.gz)
  add_custom_command(OUTPUT ${GRIDPACK_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${GRIDPACK_MAN_SOURCE} > ${GRIDPACK_MAN_PAGE}
    DEPENDS ${GRIDPACK_MAN_SOURCE}
    VERBATIM)
  add_custom_target(gridpack_docs ALL
    DEPENDS ${GRIDPACK_MAN_PAGE} ${GRIDPACK_BASH_COMPLETION} ${GRIDPACK_ZSH_COMPLETION})

  install(FILES ${GRIDPACK_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${GRIDPACK_BASH_COMPLETION}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME gridpack)
  install(FILES ${GRIDPACK_ZSH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gridpack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "gridpack maintainers <maintainers@gridpack.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert a worksheet of an Excel workbook (.xlsx, .xlsb) to Apache Parquet")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "gridpack streams one worksheet of an .xlsx or .xlsb workbook cell by cell and\n\
writes it as one Parquet file: every column nullable UTF-8 text, ZSTD\n\
compressed, one row group per batch of rows, built on eight worker threads.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # gridpack_<version>_<arch>.deb
# Depends comes from the executable's shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
