# Fails when a catalogue (TS) lacks a text its sources mark, keeps one they no longer mark, or has
# an entry left unfinished. Run by ctest (see CMakeLists.txt).
get_filename_component(name ${TS} NAME_WE)
get_filename_component(ts_name ${TS} NAME)
set(copy ${WORK}/check_${name}.ts)
file(COPY_FILE ${TS} ${copy})
execute_process(COMMAND ${LUPDATE} ${OPTIONS} ${SOURCES} -ts ${copy}
                RESULT_VARIABLE failed OUTPUT_VARIABLE lupdate_out ERROR_VARIABLE lupdate_out)
if(failed)
    message(FATAL_ERROR "lupdate failed:\n${lupdate_out}")
endif()
file(READ ${TS} kept)
file(READ ${copy} fresh)
if(NOT kept STREQUAL fresh)
    execute_process(COMMAND diff -u ${TS} ${copy} OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "${ts_name} is not up to date with the sources (a text is missing or "
                        "unused); lupdate says:\n${lupdate_out}\n${difference}")
endif()
execute_process(COMMAND ${LRELEASE} ${TS} -qm ${WORK}/check_${name}.qm
                RESULT_VARIABLE failed OUTPUT_VARIABLE lrelease_out ERROR_VARIABLE lrelease_out)
if(failed OR NOT lrelease_out MATCHES " 0 unfinished" OR lrelease_out MATCHES "Ignored")
    message(FATAL_ERROR "${ts_name} has unfinished entries:\n${lrelease_out}")
endif()
message(STATUS "${lrelease_out}")
