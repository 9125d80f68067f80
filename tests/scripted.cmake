# Tests that drive whole programs: the window test under Xvfb (Windows target).
if(PALDEX_WINDOWS)
  add_executable(window_driver ${CMAKE_CURRENT_SOURCE_DIR}/window/window_driver.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  set(window_scratch ${CMAKE_BINARY_DIR}/test-scratch/window)
  file(MAKE_DIRECTORY ${window_scratch})
  add_test(NAME window_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:window_driver>
      $<TARGET_FILE:paldex> ${window_scratch} ${CMAKE_CURRENT_SOURCE_DIR}/window/startup_order.txt)
  set_tests_properties(window_test PROPERTIES TIMEOUT 180 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine)
  # The window test bench (tests/window/bench.h) and the main window's tests on it.
  add_executable(main_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/main_window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(main_window_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/main_window)
  add_test(NAME main_window_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:main_window_tests>)
  set_tests_properties(main_window_test PROPERTIES TIMEOUT 420 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/main_window;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes;PALDEX_EXAMPLES=${CMAKE_SOURCE_DIR}/tests/data/examples")
  # What the window shows against the model: dialogs, the info panel, the modeless windows, the
  # view's clip, the tool after a load, the dialogs' texts.
  add_executable(window_shows_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/window_shows_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(window_shows_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/window_shows)
  add_test(NAME window_shows_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:window_shows_tests>
      --gtest_filter=-*Japanese:WindowShows.NoDialogTextIsWiderThanItsControl)
  # Every dialog's texts against their controls in English (a lane of its own, for its length),
  # and once on a Japanese system: the resources' own texts.
  add_test(NAME window_texts_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:window_shows_tests>
      --gtest_filter=WindowShows.NoDialogTextIsWiderThanItsControl)
  add_test(NAME window_shows_japanese_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:window_shows_tests>
      --gtest_filter=*Japanese)
  set_tests_properties(window_shows_test window_texts_test window_shows_japanese_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop
    FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/window_shows;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
  set_property(TEST window_shows_japanese_test APPEND PROPERTY ENVIRONMENT "LC_ALL=ja_JP.UTF-8")
  # The mouse in the main window on the same bench.
  add_executable(view_mouse_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/view_mouse_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(view_mouse_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/view_mouse)
  add_test(NAME view_mouse_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:view_mouse_tests>)
  set_tests_properties(view_mouse_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/view_mouse;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes;PALDEX_EXAMPLES=${CMAKE_SOURCE_DIR}/tests/data/examples")
endif()
if(PALDEX_WINDOWS)
  # The OS naming against the Windows versions Wine can report (one program copy per version).
  add_executable(os_probe ${CMAKE_CURRENT_SOURCE_DIR}/window/os_probe.cpp $<TARGET_OBJECTS:paldex_resources>)
  target_link_libraries(os_probe PRIVATE ${PALDEX_CORE_LINK})
  add_test(NAME os_versions_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/os_versions_test.sh $<TARGET_FILE:os_probe>
      ${CMAKE_BINARY_DIR}/test-scratch/os_versions)
  # Its registry writes under Software\Wine make windows of programs started meanwhile or
  # soon after fail, so it runs after the tests that make windows.
  set_tests_properties(os_versions_test PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_desktop
    DEPENDS "shell_tests;gui_tests;window_test;main_window_test")
endif()
if(PALDEX_WINDOWS)
  # The view's pictures: PNGs of the render tests through pngcheck and compare, and paldex.exe
  # on the example settings showing the block.
  add_executable(view_window_driver ${CMAKE_CURRENT_SOURCE_DIR}/window/view_window_driver.cpp)
  target_link_libraries(view_window_driver PRIVATE ${PALDEX_CORE_LINK})
  add_test(NAME view_images_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/view_images_test.sh $<TARGET_FILE:paldex_gui_tests>
      $<TARGET_FILE:view_window_driver> $<TARGET_FILE:paldex> ${CMAKE_SOURCE_DIR}/tests/data/examples
      ${CMAKE_BINARY_DIR}/test-scratch/view_images)
  set_tests_properties(view_images_test PROPERTIES TIMEOUT 240 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine)
endif()

# The layer check on small trees: it must find upward includes and links (native).
if(NOT PALDEX_WINDOWS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME layer_check_tests COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers_test.py)
endif()
if(PALDEX_WINDOWS)
  # The file commands through the window test bench; the files saved are read back by the
  # independent DMF reader.
  add_executable(work_files_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/work_files_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(work_files_tests PRIVATE gtest_main ole32 uuid)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/work_files)
  add_test(NAME work_files_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/work_files_test.sh $<TARGET_FILE:work_files_tests>
      ${CMAKE_BINARY_DIR}/test-scratch/work_files)
  set_tests_properties(work_files_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/work_files;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
endif()
if(PALDEX_WINDOWS)
  # The offset-code and work-coordinate dialogs, the definition-file watcher and the tool display
  # window on the bench.
  add_executable(definition_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/definition_dialogs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/definition_watch_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/window/tool_window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(definition_window_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/definition_window)
  add_test(NAME definition_window_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:definition_window_tests>)
  set_tests_properties(definition_window_test PROPERTIES TIMEOUT 900 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/definition_window;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
  # Once on a Japanese system: the watcher's Japanese messages.
  add_test(NAME definition_window_japanese_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:definition_window_tests>
      --gtest_filter=*Japanese*)
  set_tests_properties(definition_window_japanese_test PROPERTIES TIMEOUT 180 RESOURCE_LOCK wine_desktop
    FIXTURES_REQUIRED wine
    ENVIRONMENT "LC_ALL=ja_JP.UTF-8;PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/definition_window;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
endif()
if(PALDEX_WINDOWS)
  # A run's findings in the window: the error box, once in English and once on a Japanese
  # system, and the interference log of a pausing check.
  add_executable(run_errors_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/run_errors_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(run_errors_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/run_errors)
  add_test(NAME run_errors_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:run_errors_tests>
      --gtest_filter=-RunErrorsJapanese.*)
  add_test(NAME run_errors_japanese_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:run_errors_tests>
      --gtest_filter=RunErrorsJapanese.*)
  set_tests_properties(run_errors_test run_errors_japanese_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop
    FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/run_errors;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
  set_property(TEST run_errors_japanese_test APPEND PROPERTY ENVIRONMENT "LC_ALL=ja_JP.UTF-8")
endif()
if(PALDEX_WINDOWS)
  # The work edit commands and their dialogs through the window test bench; the model and the
  # image they save are read back by the independent DMF reader and pngcheck.
  add_executable(work_edits_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/work_edits_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(work_edits_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/work_edits)
  add_test(NAME work_edits_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/work_edits_test.sh $<TARGET_FILE:work_edits_tests>
      ${CMAKE_BINARY_DIR}/test-scratch/work_edits)
  set_tests_properties(work_edits_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/work_edits;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
  # The typed numbers of the dialogs, checked before anything changes.
  add_test(NAME work_edits_numbers_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/work_edits_numbers_test.sh $<TARGET_FILE:work_edits_tests>
      ${CMAKE_BINARY_DIR}/test-scratch/work_edits)
  set_tests_properties(work_edits_numbers_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/work_edits;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
  # Once in a Japanese system: the dialogs' own texts.
  add_test(NAME work_edits_japanese_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:work_edits_tests>
      --gtest_filter=WorkEditsJapanese.*)
  set_tests_properties(work_edits_japanese_test PROPERTIES TIMEOUT 180 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "LC_ALL=ja_JP.UTF-8;PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/work_edits;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
endif()
if(PALDEX_WINDOWS)
  # The run outputs in the real program: the cutting report command.
  add_executable(run_outputs_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/run_outputs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(run_outputs_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/run_outputs)
  add_test(NAME run_outputs_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:run_outputs_tests>)
  set_tests_properties(run_outputs_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/run_outputs;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes;PALDEX_EXAMPLES=${CMAKE_SOURCE_DIR}/tests/data/examples")
endif()
if(PALDEX_WINDOWS)
  # The option, colour, panel and version dialogs through the window test bench; the settings
  # written at exit are read back with crudini, and the Japanese texts run once under ja_JP.
  add_executable(option_dialogs_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/option_dialogs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(option_dialogs_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/option_dialogs)
  add_test(NAME option_dialogs_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/option_dialogs_test.sh $<TARGET_FILE:option_dialogs_tests>
      ${CMAKE_BINARY_DIR}/test-scratch/option_dialogs)
  set_tests_properties(option_dialogs_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/option_dialogs;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes")
endif()
if(PALDEX_WINDOWS)
  # paldex.exe copied into a folder with the test plug-in libraries.
  add_executable(plugins_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/plugins_window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(plugins_window_tests PRIVATE gtest_main)
  add_dependencies(plugins_window_tests ${PDT_TARGETS} paldex)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/plugins_window)
  add_test(NAME plugins_window_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:plugins_window_tests>)
  set_tests_properties(plugins_window_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/plugins_window;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes;PDT_DLL_DIR=${PDT_DLL_DIR}")
endif()
if(PALDEX_WINDOWS)
  # The sound bank and the external editor in the real program: the bank's wave fixtures (made
  # with sox) and the stand-in editor.
  add_executable(sound_editor_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/sound_editor_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(sound_editor_tests PRIVATE gtest_main winmm)
  add_dependencies(sound_editor_tests standin_editor)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/sound_editor)
  add_test(NAME sound_editor_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:sound_editor_tests>)
  set_tests_properties(sound_editor_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop
    FIXTURES_REQUIRED "wine;sound_fixtures"
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/sound_editor;PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes;PALDEX_EXAMPLES=${CMAKE_SOURCE_DIR}/tests/data/examples;PALDEX_SOUND_FIXTURES=${CMAKE_BINARY_DIR}/test-scratch/sound_fixtures;PALDEX_STANDIN_EDITOR=$<TARGET_FILE:standin_editor>")
endif()
if(NOT PALDEX_WINDOWS)
  # Every message box of the English interface has an English text (a scan of the sources).
  add_test(NAME english_box_texts_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/shell/english_box_texts.py ${CMAKE_SOURCE_DIR})
endif()
if(PALDEX_WINDOWS)
  # The settings write-back of paldex.exe: copies ending together in one folder and the end of
  # a session.
  add_executable(settings_writeback_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/settings_writeback_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(settings_writeback_tests PRIVATE gtest_main)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch/settings_writeback)
  add_test(NAME settings_writeback_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:settings_writeback_tests>)
  set_tests_properties(settings_writeback_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine
    ENVIRONMENT "PALDEX_EXE=$<TARGET_FILE:paldex>;PALDEX_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch/settings_writeback;PALDEX_EXAMPLES=${CMAKE_SOURCE_DIR}/examples")
endif()
