# The test plug-in libraries: one source built per variant (kind and export form), each into
# the test build's plug-in folder as pdt_<variant>.dll; tests copy them under the names the
# program tries. Natively they are shared objects with the same names.
set(PDT_DLL_DIR ${CMAKE_BINARY_DIR}/tests/plugin_dlls)
file(MAKE_DIRECTORY ${PDT_DLL_DIR})
set(pdt_variants
  "reader:PDT_READER" "reader_noprobe:PDT_READER,PDT_NO_PROBE" "reader_minimal:PDT_READER,PDT_MINIMAL"
  "reader_underscore:PDT_READER,PDT_UNDERSCORE"
  "sim:PDT_SIM" "sim_underscore:PDT_SIM,PDT_UNDERSCORE" "sim_mixed:PDT_SIM,PDT_MIXED" "sim_minimal:PDT_SIM,PDT_MINIMAL"
  "loader:PDT_LOADER" "mod:PDT_MOD" "mod_noprobe:PDT_MOD,PDT_NO_PROBE" "saver:PDT_SAVER" "saver_base:PDT_SAVER,PDT_SAVER_BASE"
  "nccom:PDT_NCCOM" "nccom_underscore:PDT_NCCOM,PDT_UNDERSCORE" "nccom_minimal:PDT_NCCOM,PDT_MINIMAL"
  "editor:PDT_EDITOR" "editor_minimal:PDT_EDITOR,PDT_MINIMAL" "sync:PDT_SYNC" "sync_minimal:PDT_SYNC,PDT_MINIMAL")
set(PDT_TARGETS "")
foreach(v ${pdt_variants})
  string(REPLACE ":" ";" parts "${v}")
  string(REPLACE "," ";" parts "${parts}")
  list(POP_FRONT parts name)
  add_library(pdt_${name} MODULE ${CMAKE_CURRENT_LIST_DIR}/test_plugin.cpp)
  target_compile_definitions(pdt_${name} PRIVATE ${parts})
  target_compile_options(pdt_${name} PRIVATE -fexec-charset=UTF-8 -Wno-format-zero-length -Wno-unused-function)
  set_target_properties(pdt_${name} PROPERTIES PREFIX "" SUFFIX ".dll" OUTPUT_NAME pdt_${name}
    LIBRARY_OUTPUT_DIRECTORY ${PDT_DLL_DIR} RUNTIME_OUTPUT_DIRECTORY ${PDT_DLL_DIR})
  if(NOT PALDEX_WINDOWS)
    target_link_libraries(pdt_${name} PRIVATE dl)
  endif()
  list(APPEND PDT_TARGETS pdt_${name})
endforeach()
