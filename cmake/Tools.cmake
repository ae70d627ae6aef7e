# The one list of the suite's programs; everything that goes through them reads it from here:
# the build, the manual pages' SEE ALSO, the package's description, comports' help, the
# benchmarks, and the scripts from the build tree (tools.txt, programs.txt). A new tool is its
# room apps/<name> (made as another tool's is: see qira_add_tool) and its name in this row.

# The tools: a desktop menu entry each, a window test, an end-to-end test against the simulator.
set(QIRA_TOOLS mountconsole ratetable gearplay catalogtool sitesetup)
# Every program with a window, as ./run opens them: the tools and the terminal shell.
set(QIRA_WINDOW_PROGRAMS ${QIRA_TOOLS} termshell)
# Every program the package installs in bin, each with a manual page.
set(QIRA_PROGRAMS ${QIRA_WINDOW_PROGRAMS} mountsim comports)

list(JOIN QIRA_WINDOW_PROGRAMS "\n" lines)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tools.txt CONTENT "${lines}\n")
list(JOIN QIRA_PROGRAMS "\n" lines)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/programs.txt CONTENT "${lines}\n")

# A window program in apps/<name>: its window TForm1 (Unit1.cpp) as the library <name>_window,
# so tests and probes can build it; the program, the same main for all, with its install rule;
# and, for a tool, its window test <name>_test (Unit1_test.cpp), whose tests ctest names
# "<name>.Fixture.Test". Its manual page <name>.1 lies beside it (packaging/CMakeLists.txt). A
# tool also says what its desktop menu entry shows, in English and Japanese (NAME, GENERIC,
# COMMENT; NAME_JA, ...), and SUMMARY, its words in the package's description (in as many parts
# as suit its CMakeLists.txt; they are filled anew); the packaging reads them from the program's
# target.
function(qira_add_tool name)
    set(entry NAME NAME_JA GENERIC GENERIC_JA COMMENT COMMENT_JA)
    cmake_parse_arguments(PARSE_ARGV 1 tool "" "${entry}" SUMMARY)
    if(tool_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "qira_add_tool(${name}): unknown ${tool_UNPARSED_ARGUMENTS}")
    endif()
    add_library(${name}_window STATIC Unit1.cpp)
    target_include_directories(${name}_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_window PUBLIC shell)

    add_executable(${name} ${PROJECT_SOURCE_DIR}/apps/ToolMain.cpp)
    target_link_libraries(${name} PRIVATE ${name}_window)
    install(TARGETS ${name} RUNTIME DESTINATION bin)

    if(name IN_LIST QIRA_TOOLS)
        foreach(text IN LISTS entry ITEMS SUMMARY)
            if(NOT DEFINED tool_${text})
                message(FATAL_ERROR "qira_add_tool(${name}): a tool needs its ${text}")
            endif()
            list(JOIN tool_${text} " " value)
            set_property(TARGET ${name} PROPERTY QIRA_${text} "${value}")
        endforeach()
        add_executable(${name}_test Unit1_test.cpp)
        target_link_libraries(${name}_test PRIVATE ${name}_window windowkit)
        gtest_discover_tests(${name}_test TEST_PREFIX ${name}.
                             PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
endfunction()
