# Editors of the boxes configured over the TCP command channel.
add_library(ostrix_tcp_editors STATIC
  ${CMAKE_CURRENT_LIST_DIR}/editor_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dmx_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_cpu_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_artnet_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_slot_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_master_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_editor.cpp
)
target_include_directories(ostrix_tcp_editors PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ostrix_tcp_editors PUBLIC ostrix_ui)
