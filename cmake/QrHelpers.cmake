# Shared helpers for the project's CMake files.

include(GoogleTest)

# qr_add_test(<name> LABEL <unit|integration|ui|e2e> SOURCES ... [LIBS ...] [TIMEOUT s] [NO_MAIN])
# NO_MAIN: the test brings its own main() (for example one that creates a QApplication).
# One GoogleTest executable; every test case runs as its own CTest test (own process),
# so process-wide state never leaks from one case into the next.
function(qr_add_test name)
  cmake_parse_arguments(ARG "NO_MAIN" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "qr_add_test(${name}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qr_test_support GTest::gtest GTest::gmock)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(env
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "QR_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "QR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(ARG_LABEL STREQUAL "ui")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # The environment travels as an `env` prefix on the test command: the discovery script
  # would split an ENVIRONMENT list property into pieces.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
  # e2e tests share one X display (windows, pointer, focus), so they take turns.
  set(lock "")
  if(ARG_LABEL STREQUAL "e2e")
    set(lock RESOURCE_LOCK x_display)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${lock})
endfunction()
