# The one list of the suite's programs; everything that goes through them reads it from here,
# the scripts from the build tree (tools.txt, programs.txt).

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
# "<name>.Fixture.Test".
function(qira_add_tool name)
    add_library(${name}_window STATIC Unit1.cpp)
    target_include_directories(${name}_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_window PUBLIC shell)

    add_executable(${name} ${PROJECT_SOURCE_DIR}/apps/ToolMain.cpp)
    target_link_libraries(${name} PRIVATE ${name}_window)
    install(TARGETS ${name} RUNTIME DESTINATION bin)

    if(name IN_LIST QIRA_TOOLS)
        add_executable(${name}_test Unit1_test.cpp)
        target_link_libraries(${name}_test PRIVATE ${name}_window windowkit)
        gtest_discover_tests(${name}_test TEST_PREFIX ${name}.
                             PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
endfunction()
