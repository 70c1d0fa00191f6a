# morvanta_library(<name> SOURCES <files...> [DEPENDS <libs...>])
# The static library of the calling folder, from the sources it lists.
function(morvanta_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC morvanta_juce ${ARG_DEPENDS})
endfunction()

function(_morvanta_collect_targets dir out)
    get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _morvanta_collect_targets("${sub}" sub_found)
        list(APPEND found ${sub_found})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# morvanta_warnings_fail_the_build()
# Every target of the tree compiles with warnings on, and a warning stops the
# build, so none is left behind in our code. The framework's own sources keep
# their -w, and its headers are system headers to everyone who includes them.
function(morvanta_warnings_fail_the_build)
    _morvanta_collect_targets("${PROJECT_SOURCE_DIR}" targets)
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR t STREQUAL "morvanta_juce")
            continue()
        endif()
        target_compile_options(${t} PRIVATE -Wall -Wextra -Werror)
    endforeach()
endfunction()

# A build with the framework's assertions (Debug) prints "JUCE Assertion
# failure" where the plug-in breaks a rule of the framework, and carries on:
# every test, and every plug-in or host process it starts, fails on that line.
set(MORVANTA_ASSERTION_FAILS FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")

# A test that hangs fails at this limit rather than holding the run for ever.
# Far beyond what a test takes on a busy machine, also a failing one whose
# waits each give up after a minute; a test that needs more says so itself.
set(MORVANTA_TEST_TIMEOUT 600)

function(_morvanta_fail_folder_tests_on_assertions)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        set_tests_properties(${test} PROPERTIES ${MORVANTA_ASSERTION_FAILS})
        get_test_property(${test} TIMEOUT timeout)
        if(NOT timeout)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${MORVANTA_TEST_TIMEOUT})
        endif()
    endforeach()
endfunction()

# The folder's own add_test entries get the same property once its file has
# been read to the end (every folder with tests makes a test program).
function(_morvanta_fail_tests_on_assertions_later)
    get_property(scheduled DIRECTORY PROPERTY MORVANTA_ASSERTIONS_FAIL)
    if(NOT scheduled)
        set_property(DIRECTORY PROPERTY MORVANTA_ASSERTIONS_FAIL TRUE)
        cmake_language(DEFER CALL _morvanta_fail_folder_tests_on_assertions)
    endif()
endfunction()

# morvanta_discover_tests(<target> [PROPERTIES <properties...>])
# The GoogleTest cases of a test executable, each a CTest test.
function(morvanta_discover_tests target)
    cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120
                         PROPERTIES ${MORVANTA_ASSERTION_FAILS} TIMEOUT ${MORVANTA_TEST_TIMEOUT} ${ARG_PROPERTIES})
    _morvanta_fail_tests_on_assertions_later()
endfunction()

# morvanta_test_program(<name> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable from the listed test sources.
function(morvanta_test_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} morvanta_test_support GTest::gtest GTest::gmock)
    morvanta_discover_tests(${name})
endfunction()

# morvanta_bench_program(<name> SOURCES <files...> LIBS <libs...>)
# One Google Benchmark executable from the listed benchmark sources.
function(morvanta_bench_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/bench")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# morvanta_sources_not_built(<files...>)
# Sources that a folder lists but leaves out in this configuration (a missing
# optional package, benchmarks switched off), so the check below knows them.
function(morvanta_sources_not_built)
    foreach(f ${ARGN})
        get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        set_property(GLOBAL APPEND PROPERTY MORVANTA_SOURCES_NOT_BUILT "${abs}")
    endforeach()
endfunction()

function(_morvanta_collect_target_sources dir out)
    set(found)
    _morvanta_collect_targets("${dir}" targets)
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${t} SOURCES)
        get_target_property(source_dir ${t} SOURCE_DIR)
        foreach(s ${sources})
            if(NOT s MATCHES "^\\$<")
                get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${source_dir}")
                list(APPEND found "${abs}")
            endif()
        endforeach()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# morvanta_check_listed_sources(<folders...>)
# Stops the configure step on any .cpp below the given source folders that no
# target lists: sources are listed by hand, so a new file must not be left out
# of the build without anyone noticing.
function(morvanta_check_listed_sources)
    _morvanta_collect_target_sources("${PROJECT_SOURCE_DIR}" listed)
    get_property(not_built GLOBAL PROPERTY MORVANTA_SOURCES_NOT_BUILT)
    list(APPEND listed ${not_built})
    set(unlisted)
    foreach(folder ${ARGN})
        file(GLOB_RECURSE cpp_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
        foreach(f ${cpp_files})
            if(NOT f IN_LIST listed)
                file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${f}")
                list(APPEND unlisted "${rel}")
            endif()
        endforeach()
    endforeach()
    if(unlisted)
        list(JOIN unlisted "\n    " text)
        message(FATAL_ERROR "These sources are listed by no target; add each to its folder's CMakeLists.txt:\n    ${text}")
    endif()
endfunction()

# morvanta_add_folder(<dir>)
# add_subdirectory, with batched (unity) builds switched off for the folders
# named in MORVANTA_NUMERIC_FOLDERS.
function(morvanta_add_folder dir)
    if(dir IN_LIST MORVANTA_NUMERIC_FOLDERS)
        set(CMAKE_UNITY_BUILD OFF)
    endif()
    add_subdirectory(${dir})
endfunction()
