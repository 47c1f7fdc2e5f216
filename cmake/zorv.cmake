# Build helpers shared by every folder.

# zorv_subsystem(NAME <name> SOURCES <files...> [LIBS <libs...>])
# One object library per server subsystem; all of them end up in the static
# library `zorv_server`, which the executable and the tests link. Gathering
# them lets subsystems call each other freely (the server's own code has
# mutual references) without static-library ordering trouble.
function(zorv_subsystem)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZORV_SERVER_SUBSYSTEMS ${ARG_NAME})
endfunction()

function(zorv_finish_server_library)
  get_property(subsystems GLOBAL PROPERTY ZORV_SERVER_SUBSYSTEMS)
  if(NOT subsystems)
    return()
  endif()
  add_library(zorv_server STATIC)
  target_include_directories(zorv_server PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(s ${subsystems})
    target_sources(zorv_server PRIVATE $<TARGET_OBJECTS:${s}>)
    get_target_property(libs ${s} LINK_LIBRARIES)
    if(libs)
      target_link_libraries(zorv_server PUBLIC ${libs})
    endif()
  endforeach()
  foreach(lib zorv_shared zorv_transport zorv_platform)
    if(TARGET ${lib})
      target_link_libraries(zorv_server PUBLIC ${lib})
    endif()
  endforeach()
  target_link_libraries(zorv_server PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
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

# zorv_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>])
# Labels: "unit" (runs in every build, also under the sanitizers), "e2e"
# (starts the real server binary), "m32" (also runs in the 32-bit build).
function(zorv_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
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
    PROPERTIES LABELS "${labels}" TIMEOUT 120
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endfunction()
