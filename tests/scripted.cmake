# Tests that drive whole programs: the window test under Xvfb (Windows target).

# A test program on the window test bench (tests/window/bench.h).
function(paldex_bench_program target)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  list(TRANSFORM P_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/window/)
  add_executable(${target} ${P_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  target_link_libraries(${target} PRIVATE gtest_main ${P_LIBS})
  if(P_DEPENDS)
    add_dependencies(${target} ${P_DEPENDS})
  endif()
endfunction()

# One window test of a bench program, in the one Wine desktop: paldex.exe, the program's scratch
# folder (test-scratch/<program less _tests>) and the message file are in its environment.
# The time limits of the window tests (here and in tests/CMakeLists.txt) only end a hang: with
# every processor busy with other programs a window test takes three to four times as long as on
# a quiet machine (view_mouse_test 61 s, 207 s), and the limits leave room for four times that.
# run_window_test.sh runs the program with ARGS, or SCRIPT, a script of the test's own, gets the
# program, the scratch folder and ARGS. JAPANESE runs it on a Japanese system.
function(paldex_bench_test name)
  cmake_parse_arguments(T "JAPANESE" "PROGRAM;SCRIPT;TIMEOUT" "ARGS;ENV;FIXTURES" ${ARGN})
  string(REGEX REPLACE "_tests$" "" folder ${T_PROGRAM})
  set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${folder})
  file(MAKE_DIRECTORY ${scratch})
  if(T_SCRIPT)
    add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/${T_SCRIPT}
      $<TARGET_FILE:${T_PROGRAM}> ${scratch} ${T_ARGS})
  else()
    add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh
      $<TARGET_FILE:${T_PROGRAM}> ${T_ARGS})
  endif()
  set(env "PALDEX_EXE=$<TARGET_FILE:paldex>" "PALDEX_SCRATCH=${scratch}"
    "PALDEX_MES=${CMAKE_SOURCE_DIR}/resources/paldex.mes" ${T_ENV})
  if(T_JAPANESE)
    list(PREPEND env "LC_ALL=ja_JP.UTF-8")
  endif()
  if(NOT T_FIXTURES)
    set(T_FIXTURES wine)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1200)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} RESOURCE_LOCK wine_desktop
    FIXTURES_REQUIRED "${T_FIXTURES}" ENVIRONMENT "${env}")
endfunction()
set(bench_examples "PALDEX_EXAMPLES=${CMAKE_SOURCE_DIR}/tests/data/examples")

if(PALDEX_WINDOWS)
  add_executable(window_driver ${CMAKE_CURRENT_SOURCE_DIR}/window/window_driver.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window/bench.cpp)
  set(window_scratch ${CMAKE_BINARY_DIR}/test-scratch/window)
  file(MAKE_DIRECTORY ${window_scratch})
  add_test(NAME window_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/run_window_test.sh $<TARGET_FILE:window_driver>
      $<TARGET_FILE:paldex> ${window_scratch} ${CMAKE_CURRENT_SOURCE_DIR}/window/startup_order.txt)
  set_tests_properties(window_test PROPERTIES TIMEOUT 720 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine)
  # The main window's tests on the bench.
  paldex_bench_program(main_window_tests SOURCES main_window_test.cpp)
  paldex_bench_test(main_window_test PROGRAM main_window_tests TIMEOUT 1680 ENV ${bench_examples})
  # What the window shows against the model: dialogs, the info panel, the modeless windows, the
  # view's clip, the tool after a load, the dialogs' texts.
  paldex_bench_program(window_shows_tests SOURCES window_shows_test.cpp)
  paldex_bench_test(window_shows_test PROGRAM window_shows_tests
    ARGS --gtest_filter=-*Japanese:WindowShows.NoDialogTextIsWiderThanItsControl)
  # Every dialog's texts against their controls in English (a lane of its own, for its length),
  # and once on a Japanese system: the resources' own texts.
  paldex_bench_test(window_texts_test PROGRAM window_shows_tests
    ARGS --gtest_filter=WindowShows.NoDialogTextIsWiderThanItsControl)
  paldex_bench_test(window_shows_japanese_test PROGRAM window_shows_tests JAPANESE ARGS --gtest_filter=*Japanese)
  # The mouse in the main window on the same bench.
  # The view keys' pictures are read back with libpng's own reader.
  paldex_bench_program(view_mouse_tests SOURCES view_mouse_test.cpp LIBS paldex_png)
  paldex_bench_test(view_mouse_test PROGRAM view_mouse_tests ENV ${bench_examples})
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
  set_tests_properties(view_images_test PROPERTIES TIMEOUT 960 RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine)
endif()

# The layer check on small trees: it must find upward includes and links (native).
if(NOT PALDEX_WINDOWS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME layer_check_tests COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers_test.py)
endif()
if(PALDEX_WINDOWS)
  # The file commands through the window test bench; the files saved are read back by the
  # independent DMF reader.
  paldex_bench_program(work_files_tests SOURCES work_files_test.cpp LIBS ole32 uuid)
  paldex_bench_test(work_files_test PROGRAM work_files_tests SCRIPT work_files_test.sh)
endif()
if(PALDEX_WINDOWS)
  # The offset-code and work-coordinate dialogs, the definition-file watcher and the tool display
  # window on the bench.
  paldex_bench_program(definition_window_tests
    SOURCES definition_dialogs_test.cpp definition_watch_test.cpp tool_window_test.cpp)
  paldex_bench_test(definition_window_test PROGRAM definition_window_tests TIMEOUT 3600)
  # Once on a Japanese system: the watcher's Japanese messages.
  paldex_bench_test(definition_window_japanese_test PROGRAM definition_window_tests TIMEOUT 720 JAPANESE
    ARGS --gtest_filter=*Japanese*)
endif()
if(PALDEX_WINDOWS)
  # A run's findings in the window: the error box, once in English and once on a Japanese
  # system, and the interference log of a pausing check.
  paldex_bench_program(run_errors_tests SOURCES run_errors_test.cpp)
  paldex_bench_test(run_errors_test PROGRAM run_errors_tests ARGS --gtest_filter=-RunErrorsJapanese.*)
  paldex_bench_test(run_errors_japanese_test PROGRAM run_errors_tests JAPANESE ARGS --gtest_filter=RunErrorsJapanese.*)
endif()
if(PALDEX_WINDOWS)
  # The work edit commands and their dialogs through the window test bench; the model and the
  # image they save are read back by the independent DMF reader and pngcheck.
  paldex_bench_program(work_edits_tests SOURCES work_edits_test.cpp)
  paldex_bench_test(work_edits_test PROGRAM work_edits_tests SCRIPT work_edits_test.sh)
  # The typed numbers of the dialogs, checked before anything changes.
  paldex_bench_test(work_edits_numbers_test PROGRAM work_edits_tests SCRIPT work_edits_numbers_test.sh)
  # Once in a Japanese system: the dialogs' own texts.
  paldex_bench_test(work_edits_japanese_test PROGRAM work_edits_tests TIMEOUT 720 JAPANESE
    ARGS --gtest_filter=WorkEditsJapanese.*)
endif()
if(PALDEX_WINDOWS)
  # The run outputs in the real program: the cutting report command.
  paldex_bench_program(run_outputs_tests SOURCES run_outputs_test.cpp)
  paldex_bench_test(run_outputs_test PROGRAM run_outputs_tests ENV ${bench_examples})
endif()
if(PALDEX_WINDOWS)
  # The option, colour, panel and version dialogs through the window test bench; the settings
  # written at exit are read back with crudini, and the Japanese texts run once under ja_JP.
  paldex_bench_program(option_dialogs_tests SOURCES option_dialogs_test.cpp)
  paldex_bench_test(option_dialogs_test PROGRAM option_dialogs_tests SCRIPT option_dialogs_test.sh)
endif()
if(PALDEX_WINDOWS)
  # paldex.exe copied into a folder with the test plug-in libraries.
  paldex_bench_program(plugins_window_tests SOURCES plugins_window_test.cpp DEPENDS ${PDT_TARGETS} paldex)
  paldex_bench_test(plugins_window_test PROGRAM plugins_window_tests ENV "PDT_DLL_DIR=${PDT_DLL_DIR}")
endif()
if(PALDEX_WINDOWS)
  # The sound bank and the external editor in the real program: the bank's wave fixtures (made
  # with sox) and the stand-in editor.
  paldex_bench_program(sound_editor_tests SOURCES sound_editor_test.cpp LIBS winmm DEPENDS standin_editor)
  paldex_bench_test(sound_editor_test PROGRAM sound_editor_tests FIXTURES wine sound_fixtures
    ENV ${bench_examples} "PALDEX_SOUND_FIXTURES=${CMAKE_BINARY_DIR}/test-scratch/sound_fixtures"
      "PALDEX_STANDIN_EDITOR=$<TARGET_FILE:standin_editor>")
endif()
if(NOT PALDEX_WINDOWS)
  # Every message box of the English interface has an English text (a scan of the sources).
  add_test(NAME english_box_texts_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/shell/english_box_texts.py ${CMAKE_SOURCE_DIR})
  # The scan on small trees: it must find a Japanese text a box shows whatever the language.
  add_test(NAME english_box_texts_tests
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/shell/english_box_texts_test.py)
endif()
if(PALDEX_WINDOWS)
  # The settings write-back of paldex.exe: copies ending together in one folder and the end of
  # a session.
  paldex_bench_program(settings_writeback_tests SOURCES settings_writeback_test.cpp)
  paldex_bench_test(settings_writeback_test PROGRAM settings_writeback_tests
    ENV "PALDEX_EXAMPLES=${CMAKE_SOURCE_DIR}/examples")
endif()
