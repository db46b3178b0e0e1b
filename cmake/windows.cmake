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
