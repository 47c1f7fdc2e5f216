# Build helpers shared by every folder.

# zorv_library(NAME <name> SOURCES <files...> [DEPENDS <libs...>])
# One static library per layer: the platform, the transport, the base, the
# content store and each server subsystem. DEPENDS names the layers below it
# that it calls, and nothing else: the link check below fails the build when
# a library calls one that it does not declare (a layer above it, or one it
# reaches only by accident).
function(zorv_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPENDS" ${ARGN})
  add_library(${ARG_NAME}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(${ARG_NAME}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME}_objects PUBLIC ${ARG_DEPENDS})
  add_library(${ARG_NAME} STATIC $<TARGET_OBJECTS:${ARG_NAME}_objects>)
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPENDS})
  if(ZORV_LAYER_CHECK)
    # The same objects as a shared library that must resolve every symbol
    # from its declared dependencies alone (-z defs). Static libraries only
    # fail on a missing symbol when a program is linked, and then not when
    # some other library happens to provide it.
    add_library(${ARG_NAME}_layer_check SHARED $<TARGET_OBJECTS:${ARG_NAME}_objects>)
    target_link_libraries(${ARG_NAME}_layer_check PRIVATE ${ARG_DEPENDS})
    target_link_options(${ARG_NAME}_layer_check PRIVATE -Wl,-z,defs)
    add_dependencies(${ARG_NAME} ${ARG_NAME}_layer_check)
  endif()
endfunction()

# GoogleTest is built from the sources Debian ships, so that the 32-bit and
# sanitizer builds get a matching copy.
macro(zorv_setup_gtest)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
    add_library(gtest ALIAS GTest::gtest)
    add_library(gtest_main ALIAS GTest::gtest_main)
  endif()
  include(GoogleTest)
endmacro()

# zorv_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [SERIAL])
# SERIAL: the tests run alone, for soaks whose timing must not depend on
# what else the machine is running.
# Labels: "unit" (runs in every build, also under the sanitizers), "e2e"
# (starts the real server binary), "m32" (also runs in the 32-bit build).
function(zorv_add_test)
  cmake_parse_arguments(ARG "SERIAL" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} gtest gmock gtest_main Threads::Threads)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # A list does not survive the discovery script's argument passing (it
  # splits into separate properties), so several labels become one joined
  # label; ctest -L takes a regular expression, so -L m32 still selects
  # "unit_m32".
  list(JOIN ARG_LABELS "_" labels)
  gtest_discover_tests(${ARG_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${labels}" TIMEOUT 120 RUN_SERIAL ${ARG_SERIAL}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endfunction()

# zorv_add_server_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>])
# A test of a server object built as main builds it (tests/players/
# player_server), with bots and the hook plugin standing in for a game mode.
function(zorv_add_server_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  zorv_add_test(NAME ${ARG_NAME}
    SOURCES
      ${PROJECT_SOURCE_DIR}/tests/plugins/plugin_folder.cpp
      ${PROJECT_SOURCE_DIR}/tests/players/player_server.cpp
      ${ARG_SOURCES}
    LIBS zorv_server zorv_bot ${ARG_LIBS}
    LABELS ${ARG_LABELS})
  add_dependencies(${ARG_NAME} zorv_hook_plugin)
  set_target_properties(${ARG_NAME} PROPERTIES ENABLE_EXPORTS ON)
  target_compile_definitions(${ARG_NAME} PRIVATE
    ZORV_HOOK_PLUGIN="$<TARGET_FILE:zorv_hook_plugin>")
endfunction()
