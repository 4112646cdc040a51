# Test executables: GoogleTest cases discovered by CTest, each run in a folder of its own.
include(GoogleTest)
find_package(GTest REQUIRED)

# Generated test media are made once per build tree and shared, read-only, by all tests.
set(QX_TEST_MEDIA_DIR ${CMAKE_BINARY_DIR}/test-media)

set(QX_TEST_ENV
    "QX_TEST_MEDIA_DIR=${QX_TEST_MEDIA_DIR}"
    "QX_FFMPEG=${QX_FFMPEG_PROGRAM}"
    "QX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/tsan.supp")

# Each test process is started by this build tree's launcher: fresh XDG_STATE_HOME, QX_IPC_DIR and
# working folder, so `ctest -j` never lets two tests share a log file, an IPC object or a scratch
# file, and the environment above (sanitizer options included) for every test of every build.
# (A launcher carries the environment because discovered tests' property lists lose their
# separators on the way through gtest_discover_tests.)
set(QX_TEST_LAUNCHER ${CMAKE_BINARY_DIR}/qx_run_test)
list(TRANSFORM QX_TEST_ENV PREPEND "export '" OUTPUT_VARIABLE env_lines)
list(TRANSFORM env_lines APPEND "'")
list(JOIN env_lines "\n" QX_TEST_ENV_LINES)
file(READ ${PROJECT_SOURCE_DIR}/cmake/run_isolated.sh launcher)
string(REPLACE "# @QX_TEST_ENV@" "${QX_TEST_ENV_LINES}" launcher "${launcher}")
file(CONFIGURE OUTPUT ${QX_TEST_LAUNCHER} CONTENT "${launcher}" @ONLY)
file(CHMOD ${QX_TEST_LAUNCHER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# qx_add_gtest(<name> LABEL <library> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>])
function(qx_add_gtest name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qx_test_support GTest::gtest_main GTest::gmock Threads::Threads)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${QX_TEST_LAUNCHER})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# qx_add_program_test(<name> LABEL <library> COMMAND <command...> [TIMEOUT <seconds>])
# A whole program as one test (host-style dlopen checks, end-to-end runs of the host tool).
function(qx_add_program_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "COMMAND" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    add_test(NAME ${name} COMMAND ${QX_TEST_LAUNCHER} ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
endfunction()
