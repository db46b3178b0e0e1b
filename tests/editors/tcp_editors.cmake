# Windows of the six TCP-configured editors against emulated boxes on
# 127.0.0.40..59 (TCP only, so no UDP port lock).  Run under Xvfb.
if(TARGET ostrix_sim)
  add_executable(tcp_editors_test
    ${CMAKE_CURRENT_LIST_DIR}/tcp_editor_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp_common_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp_dmx_artnet_cpu_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp_slot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp_serial_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rules_agree_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rule_bounds_window_test.cpp
  )
  target_link_libraries(tcp_editors_test PRIVATE ostrix_editors ostrix_sim ostrix_gui_test)
  add_test(NAME tcp_editors_test COMMAND tcp_editors_test)
  # Shares 127.0.0.40-71 with protocol_box_test.
  ostrix_network_lock(tcp_editors_test loopback_0_40)
endif()
