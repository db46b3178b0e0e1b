# Editors of the MIDI-family boxes configured with UDP datagrams: timecode,
# MIDI/UDP, RUD-AZER Izor ports and UMP endpoints.
add_library(ostrix_udp_editors STATIC
  ${CMAKE_CURRENT_LIST_DIR}/udp_midi_ports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ltc_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/midi_udp_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtp_midi_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ump_editor.cpp)
target_include_directories(ostrix_udp_editors PUBLIC ${PROJECT_SOURCE_DIR})
# ostrix_tcp_editors carries the behaviour every editor window shares
# (frame style, hiding on close).
target_link_libraries(ostrix_udp_editors PUBLIC ostrix_ui ostrix_tcp_editors ostrix_protocol
                      ${wxWidgets_LIBRARIES})
