# Tests that drive whole programs: the window test under Xvfb (Windows target).
if(PALDEX_WINDOWS)
  add_executable(window_driver ${CMAKE_CURRENT_SOURCE_DIR}/window/window_driver.cpp)
  set(window_scratch ${CMAKE_BINARY_DIR}/test-scratch/window)
  file(MAKE_DIRECTORY ${window_scratch})
  add_test(NAME window_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:window_driver>
      $<TARGET_FILE:paldex> ${window_scratch} ${CMAKE_CURRENT_SOURCE_DIR}/window/startup_order.txt)
  set_tests_properties(window_test PROPERTIES TIMEOUT 180)
endif()
