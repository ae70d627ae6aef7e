# The one list of the suite's programs; everything that goes through them reads it from here:
# the build, the manual pages' SEE ALSO, the package's description, comports' help, the
# benchmarks, and the scripts from the build tree (tools.txt, programs.txt). A new tool is its
# room apps/<name> (made as another tool's is: see qira_add_tool) and its name in this row.
# The windows' languages are listed here too, from their catalogues' files (below).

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

# The windows' languages: one catalogue each, translations/qira_<language>.ts, found by its file,
# so a new language is its catalogue. The build makes each into every window program, each has
# its test, and a tool may name its menu entry in each (below).
file(GLOB QIRA_CATALOGUES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/qira_*.ts)
set(QIRA_LANGUAGES "")
foreach(catalogue IN LISTS QIRA_CATALOGUES)
    get_filename_component(language ${catalogue} NAME_WE)
    string(REGEX REPLACE "^qira_" "" language ${language})
    list(APPEND QIRA_LANGUAGES ${language})
endforeach()

# A window program in apps/<name>: its window TForm1 (Unit1.cpp) as the library <name>_window,
# so tests and probes can build it; the program, the same main for all, with its install rule;
# and, for a tool, its window test <name>_test (Unit1_test.cpp), whose tests ctest names
# "<name>.Fixture.Test". Its manual page <name>.1 lies beside it (packaging/CMakeLists.txt). A
# tool also says what its desktop menu entry shows (NAME, GENERIC, COMMENT), in English, which a
# desktop in any language without its own texts shows, and in the other languages of the
# catalogues as it likes (NAME_JA, GENERIC_JA, COMMENT_JA for qira_ja.ts); and SUMMARY, its words
# in the package's description (in as many parts as suit its CMakeLists.txt; they are filled
# anew). The packaging reads them from the program's target.
set(QIRA_MENU_TEXTS NAME GENERIC COMMENT)
set(QIRA_MENU_LANGUAGES ${QIRA_LANGUAGES})
list(REMOVE_ITEM QIRA_MENU_LANGUAGES en)
function(qira_add_tool name)
    set(entry ${QIRA_MENU_TEXTS})
    set(translated "")
    foreach(language IN LISTS QIRA_MENU_LANGUAGES)
        string(TOUPPER ${language} suffix)
        foreach(text IN LISTS QIRA_MENU_TEXTS)
            list(APPEND translated ${text}_${suffix})
        endforeach()
    endforeach()
    cmake_parse_arguments(PARSE_ARGV 1 tool "" "${entry};${translated}" SUMMARY)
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
        foreach(text IN LISTS entry translated ITEMS SUMMARY)
            if(NOT DEFINED tool_${text} AND NOT text IN_LIST translated)
                message(FATAL_ERROR "qira_add_tool(${name}): a tool needs its ${text}")
            endif()
            if(DEFINED tool_${text})
                list(JOIN tool_${text} " " value)
                set_property(TARGET ${name} PROPERTY QIRA_${text} "${value}")
            endif()
        endforeach()
        add_executable(${name}_test Unit1_test.cpp)
        target_link_libraries(${name}_test PRIVATE ${name}_window windowkit)
        gtest_discover_tests(${name}_test TEST_PREFIX ${name}.
                             PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
endfunction()
