# The importers' fuzz target (fuzz/) is built with clang, as a project of its own beside this
# build, and run for a bounded time as the test fuzz_import, so that the parsers stay checked.
# Without clang and its libFuzzer runtime (scripts/install-deps installs both) it is left out.
find_program(CLANGXX_EXECUTABLE NAMES clang++)
set(ADDRESSBOOK_FUZZ_SECONDS 60 CACHE STRING "How long the test fuzz_import runs the fuzzer")
if(NOT CLANGXX_EXECUTABLE)
    message(STATUS "clang++ not found: the importers' fuzz target is not built")
    return()
endif()

include(ExternalProject)
set(fuzz_build_dir ${PROJECT_BINARY_DIR}/fuzz)
ExternalProject_Add(fuzz_import_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
    BINARY_DIR ${fuzz_build_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CLANGXX_EXECUTABLE} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF)

# New inputs the fuzzer finds go to the build's corpus; the seeds in the tree are only read.
file(MAKE_DIRECTORY ${fuzz_build_dir}/corpus)
add_test(NAME fuzz_import
         COMMAND ${fuzz_build_dir}/fuzz_import -max_total_time=${ADDRESSBOOK_FUZZ_SECONDS}
                 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 ${fuzz_build_dir}/corpus ${PROJECT_SOURCE_DIR}/fuzz/seeds)
set_tests_properties(fuzz_import PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1" TIMEOUT 300)
