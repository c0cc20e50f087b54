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

# A test program of windows and dialogs over a laid-out score in its score window: the score
# window fixture, the picture helpers and the score generator come with it, and every library of
# the program. SOURCES are its own files; LIBS adds system libraries.
function(stv_add_score_window_test name)
  cmake_parse_arguments(W "" "" "SOURCES;LIBS" ${ARGN})
  stv_add_test(${name}
    SOURCES ${W_SOURCES}
            ${PROJECT_SOURCE_DIR}/tests/window/ScoreWindowFixture.cpp
            ${PROJECT_SOURCE_DIR}/tests/render/DibCanvas.cpp ${PROJECT_SOURCE_DIR}/tests/render/PngWriter.cpp
            ${PROJECT_SOURCE_DIR}/tests/render/RenderFixture.cpp
            ${PROJECT_SOURCE_DIR}/tests/files/ScoreGenerator.cpp ${PROJECT_SOURCE_DIR}/tests/files/TempFolder.cpp
    LIBS stv_render stv_model stv_editing stv_dialogs stv_midi stv_files stv_frame stv_resources comctl32 ${W_LIBS}
    GUI)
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
