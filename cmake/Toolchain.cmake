# Compiler launcher, warnings and sanitizers.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # JUCE stamps __DATE__/__TIME__; without time_macros ccache never hits on it. The base
    # dir lets clones and worktrees of this repo share one cache.
    set(launcher env CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

add_library(quavero_warnings INTERFACE)
target_compile_options(quavero_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)
# GCC 12 flags juce::ListenerList::call, which keeps a local iterator's address only while it runs.
target_compile_options(quavero_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# Undefined behaviour aborts the test that meets it instead of printing a line nobody reads.
if(QUAVERO_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(QUAVERO_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# What every test, also those defined outside tests/, runs with in a sanitizer build: the
# suppressions of tests/sanitizers/, which cover only reports from inside third-party libraries.
set(QUAVERO_SANITIZER_TEST_ENV)
if(QUAVERO_ASAN)
    set(QUAVERO_SANITIZER_TEST_ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp")
elseif(QUAVERO_TSAN)
    # The longest history keeps both stacks of a race whose first access lies long before the second
    # (a device opened seconds before its thread reads), so that a suppression can match them.
    set(QUAVERO_SANITIZER_TEST_ENV
        "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=7")
endif()
