# stv_add_test(<name> SOURCES <src>... [LIBS <lib>...] [GUI] [TIMEOUT <seconds>])
# Builds one GoogleTest executable and registers it as one CTest test that runs the whole
# executable under Wine (one Wine start per executable, not per case). GUI tests get the
# label "gui"; the test script provides the X display. Cross builds without an emulator
# (the i686 build) only compile and link the executable. Every test program finds the test
# material of tests/data through STV_TEST_DATA_DIR, so a clone of the repository alone passes.
function(stv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE STV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(T_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE OFF)
  endif()
  if(NOT STV_RUN_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
endfunction()

# Adds every immediate subfolder of <dir> that has a CMakeLists.txt, in name order.
function(stv_add_subfolders dir)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS "${dir}/*")
  list(SORT entries)
  foreach(entry ${entries})
    if(IS_DIRECTORY "${entry}" AND EXISTS "${entry}/CMakeLists.txt")
      add_subdirectory("${entry}")
    endif()
  endforeach()
endfunction()
