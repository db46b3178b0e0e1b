# The Debian package (scripts/build-deb.sh runs cpack -G DEB on the normal build): both programs and
# the emulator, the desktop entry and icons, the README, man pages and shell completion generated
# from the programs' own --help (packaging/cli_docs.py), the translations. Its dependencies are
# computed from the binaries by dpkg-shlibdeps.
# cpack installs what it packs without building the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(OSTRIX_GZIP gzip REQUIRED)

set(_docs ${CMAKE_BINARY_DIR}/package-docs)
set(_generated ${_docs}/ostrixctl.1 ${_docs}/ostrix-sim.1 ${_docs}/ostrix-editor.1
               ${_docs}/ostrixctl.bash ${_docs}/_ostrixctl)
add_custom_command(
  OUTPUT ${_generated}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/cli_docs.py
          --ostrixctl $<TARGET_FILE:ostrixctl> --sim $<TARGET_FILE:ostrix-sim>
          --editor-page ${PROJECT_SOURCE_DIR}/packaging/ostrix-editor.1.in
          --version ${PROJECT_VERSION} --out ${_docs}
  VERBATIM
  DEPENDS ostrixctl ostrix-sim ${PROJECT_SOURCE_DIR}/packaging/cli_docs.py
          ${PROJECT_SOURCE_DIR}/packaging/ostrix-editor.1.in
  COMMENT "Man pages and shell completion from the programs' --help")
# Compressed as Debian's policy wants them (no time stamp in the gzip header).
set(_compressed)
foreach(_name ostrixctl.1 ostrix-sim.1 ostrix-editor.1)
  add_custom_command(OUTPUT ${_docs}/${_name}.gz
                     COMMAND ${OSTRIX_GZIP} -9nkf ${_docs}/${_name}
                     DEPENDS ${_docs}/${_name})
  list(APPEND _compressed ${_docs}/${_name}.gz)
endforeach()
add_custom_command(
  OUTPUT ${_docs}/changelog.gz
  COMMAND ${OSTRIX_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_docs}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(package_docs ALL DEPENDS ${_compressed} ${_docs}/changelog.gz)

install(FILES ${_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_docs}/ostrixctl.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME ostrixctl)
install(FILES ${_docs}/_ostrixctl DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostrix-editor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrix-editor)
set(CPACK_PACKAGE_VENDOR "Ostrix Editor developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find, configure and update Ostrix boxes on the network")
set(CPACK_PACKAGE_DESCRIPTION
    "Ostrix Editor finds the Ostrix DMX, MIDI, serial and I/O boxes on the\n\
network, edits their settings, watches their DMX and I/O values live and\n\
uploads new firmware. It backs up, compares and restores the settings of\n\
many boxes at once.\n\
.\n\
The package holds the desktop program (ostrix-editor), the command line\n\
(ostrixctl) for scripts, and the box emulator (ostrix-sim) to try both\n\
without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ostrix Editor developers <editor@ostrix.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
include(CPack)
