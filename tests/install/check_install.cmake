# Installs the build into a fresh folder, checks that exactly the deployed
# files are there, and builds the installed example plugin against the
# installed header alone. Run by CTest (tests/install/CMakeLists.txt).
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

# Every installed file, and no other: a test, a benchmark or a library of
# the build showing up here is an install rule too many.
set(expected
  ${BIN_DIR}/zorv-server
  ${DATA_DIR}/examples/welcome_plugin/welcome.c
  ${DATA_DIR}/server.cfg.sample
  ${INCLUDE_DIR}/zorv_plugin_api.h)
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_lines "${installed}")
  string(REPLACE ";" "\n  " expected_lines "${expected}")
  message(FATAL_ERROR
    "installed files:\n  ${installed_lines}\nexpected:\n  ${expected_lines}")
endif()

execute_process(COMMAND test -x ${prefix}/${BIN_DIR}/zorv-server RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BIN_DIR}/zorv-server is not executable")
endif()

# The copies are the files of the source tree, byte for byte.
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
foreach(pair
    "server.cfg.sample|${DATA_DIR}/server.cfg.sample"
    "server/plugins/zorv_plugin_api.h|${INCLUDE_DIR}/zorv_plugin_api.h"
    "examples/welcome_plugin/welcome.c|${DATA_DIR}/examples/welcome_plugin/welcome.c")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(SHA256 ${source_dir}/${from} from_hash)
  file(SHA256 ${prefix}/${to} to_hash)
  if(NOT from_hash STREQUAL to_hash)
    message(FATAL_ERROR "${to} differs from ${from}")
  endif()
endforeach()

# The plugin as an author builds it from the installed files, with nothing
# of the source tree on the include path.
separate_arguments(flags UNIX_COMMAND "${PLUGIN_FLAGS}")
set(plugin ${WORK_DIR}/welcome.dll)
execute_process(
  COMMAND ${C_COMPILER} ${flags} -I ${prefix}/${INCLUDE_DIR} -o ${plugin}
    ${prefix}/${DATA_DIR}/examples/welcome_plugin/welcome.c
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed example plugin does not build:\n${output}")
endif()
execute_process(COMMAND ${NM} -D --defined-only ${plugin}
  RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT symbols MATCHES "[ \t]T ZorvPluginInit\n")
  message(FATAL_ERROR "welcome.dll does not export ZorvPluginInit:\n${symbols}${output}")
endif()
message(STATUS "install layout and example plugin: ok")
