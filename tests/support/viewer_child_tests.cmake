# A test binary whose cases run the real viewer in sandboxed child
# processes (tests/viewer/harness.h): the harness, the viewer's library, and
# the built program, libraries and font sets the sandboxes copy.
function(orvane_viewer_child_tests target)
  add_executable(${target} ${ARGN} ${CMAKE_SOURCE_DIR}/tests/viewer/harness.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/viewer
                                               ${CMAKE_SOURCE_DIR}/tests/dialogs)
  target_compile_definitions(${target} PRIVATE ORVANE_BIN_DIR="${ORVANE_OUT}")
  target_link_libraries(${target} PRIVATE platform_testing orvane_viewer GTest::gtest_main)
  # In process it reads QORL's state through the test hooks; its children
  # run the product's library.
  set_target_properties(${target} PROPERTIES ORVANE_QORL_TESTING ON)
  add_dependencies(${target} orvane QORL QORL_testing mkfonset fontsets)
endfunction()
