# What keeps the build quick. Nearly all of it is compiling: each source parses the standard
# headers, most also Qt's and GoogleTest's, and a test's macros expand to much code. So:
# - Test code is compiled without optimisation and with line tables only (-O0 -g1), in about half
#   the time: the code under test keeps its tree's flags, and a failing test's backtrace still
#   names files and lines. It is not fortified either (that needs optimisation; it is not
#   shipped).
# - Targets of one kind share one precompiled header: the first target of a kind builds it, the
#   others reuse it. Reuse needs the flags of the target that built it (GCC says so with
#   -Winvalid-pch and then reads the headers as text), so a kind holds only targets whose flags
#   match: code without Qt (std), the window layer and programs (qt), Qt tests (qttest), tests
#   without Qt (gtest). Parsing the standard headers alone is half the time of a source here.
# Targets that do not exist in this tree are skipped. A new test program goes into its kind's
# list; leaving it out costs build time only.

if(QIRA_WITH_UI)
    # The test programs' test-data paths differ per directory and would make their flags differ;
    # nothing here looks for test data through Qt.
    set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
endif()

set(std_headers <algorithm> <atomic> <chrono> <cstdio> <cstdlib> <cstring> <fstream> <functional>
    <map> <memory> <mutex> <optional> <stdexcept> <string> <string_view> <thread> <vector>)
set(qt_headers <QApplication> <QFrame> <QGroupBox> <QLabel> <QLineEdit> <QPushButton>
    <QRadioButton> <QScrollBar> <QTimer> <QWidget>)

# Code without Qt: the serial layer and link, the simulator, the test kits for lines.
set(std_targets core serial portnames ptypair fakedevices comm simcore simio mountsim
    simprocess linkkit fault_port_holder fault_open_probe comports)
# The window layer, the shell, the tools' windows and programs, the benchmarks.
set(qt_targets ui shell testlayout run-bench startup_empty)
# Qt tests and what they share.
set(qttest_targets uitestmain ui_test shell_test windowkit toolonsim fault_window_test)
foreach(tool IN LISTS QIRA_WINDOW_PROGRAMS)
    list(APPEND qt_targets ${tool}_window ${tool} startup_${tool})
endforeach()
foreach(tool IN LISTS QIRA_TOOLS)
    list(APPEND qttest_targets ${tool}_test ${tool}_e2e)
endforeach()
# Tests without Qt.
set(gtest_targets codepage_test portnames_test commapi_test comm_test comports_test sim_test
    fault_link_test remote_line_e2e indi_lx200_e2e)

function(share_precompiled_header kind)
    set(host "")
    foreach(target IN LISTS ${kind}_targets)
        if(NOT TARGET ${target})
            continue()
        endif()
        if(host)
            target_precompile_headers(${target} REUSE_FROM ${host})
        else()
            set(host ${target})
            target_precompile_headers(${target} PRIVATE ${ARGN})
        endif()
    endforeach()
endfunction()

foreach(target IN LISTS qttest_targets gtest_targets)
    if(TARGET ${target})
        target_compile_options(${target} PRIVATE -O0 -g1 -U_FORTIFY_SOURCE)
    endif()
endforeach()
share_precompiled_header(std ${std_headers})
share_precompiled_header(qt ${std_headers} ${qt_headers})
share_precompiled_header(qttest ${std_headers} ${qt_headers} <QTest> <gtest/gtest.h>)
share_precompiled_header(gtest ${std_headers} <gtest/gtest.h>)
