# Windows of the four UDP-configured MIDI editors against emulated boxes on
# 127.0.0.60..64.  They bind the local UDP command port 61166, hence the
# resource lock.  Run under Xvfb.
if(TARGET ostrix_sim)
  add_executable(udp_editors_test
    ${CMAKE_CURRENT_LIST_DIR}/midi_device_editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtp_port_ump_endpoint_editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rule_bounds_udp_window_test.cpp)
  target_link_libraries(udp_editors_test PRIVATE ostrix_editors ostrix_sim ostrix_gui_test)
  add_test(NAME udp_editors_test COMMAND udp_editors_test)
  ostrix_network_lock(udp_editors_test udp61166)
endif()
