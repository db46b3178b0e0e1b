# Windows build (see cmake/mingw-w64.cmake): the header-only libraries of the
# build machine (CLI11, nlohmann-json) are offered to the cross build without
# the rest of its /usr/include, through a small prefix in the build folder
# that holds their headers and their CMake package files.
set(_host_prefix ${CMAKE_BINARY_DIR}/host-headers)
foreach(_pkg IN ITEMS "CLI11;CLI" "nlohmann_json;nlohmann")
  list(GET _pkg 0 _name)
  list(GET _pkg 1 _include)
  set(_config /usr/share/cmake/${_name})
  if(NOT EXISTS ${_config} OR NOT EXISTS /usr/include/${_include})
    message(FATAL_ERROR "${_name} of the build machine is missing (scripts/install-deps.sh installs it)")
  endif()
  file(MAKE_DIRECTORY ${_host_prefix}/include ${_host_prefix}/share/cmake)
  if(NOT EXISTS ${_host_prefix}/include/${_include})
    file(CREATE_LINK /usr/include/${_include} ${_host_prefix}/include/${_include} SYMBOLIC)
  endif()
  file(COPY ${_config} DESTINATION ${_host_prefix}/share/cmake)
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${_host_prefix})

# The application icon, made from its XPM while building.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(OSTRIX_ICON ${CMAKE_BINARY_DIR}/ostrix-editor.ico)
add_custom_command(OUTPUT ${OSTRIX_ICON}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/xpm_to_ico.py
          ${PROJECT_SOURCE_DIR}/resources/ostrix-editor.xpm ${OSTRIX_ICON}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/xpm_to_ico.py ${PROJECT_SOURCE_DIR}/resources/ostrix-editor.xpm
  COMMENT "Icon from resources/ostrix-editor.xpm")
add_custom_target(ostrix_icon DEPENDS ${OSTRIX_ICON})

# ostrix_windows_resources(TARGET DESCRIPTION [WX]): the icon and the version
# information into TARGET's .exe; WX adds wxWidgets' resources.
function(ostrix_windows_resources target description)
  set(OSTRIX_RC_NAME ${target})
  set(OSTRIX_RC_DESCRIPTION ${description})
  set(OSTRIX_RC_ICON ${OSTRIX_ICON})
  set(OSTRIX_RC_WX_INCLUDE "")
  if("WX" IN_LIST ARGN)
    # wxWidgets' manifest, in its per-monitor (v2) DPI-aware form: common
    # controls 6, and the windows scaled by the program at every DPI.
    set(OSTRIX_RC_WX_INCLUDE "#define wxUSE_DPI_AWARE_MANIFEST 2\n#include \"wx/msw/wx.rc\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${OSTRIX_ICON})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} ostrix_icon)
endfunction()

# The version for the names of the zip and the setup program
# (scripts/build-windows.sh): the project's, as everywhere else.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/ostrix-version.txt CONTENT "${PROJECT_VERSION}\n")
