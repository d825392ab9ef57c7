# cmake -DPROGRAM=<consumer_c.exe> -DFOLDER=<run folder> [-DEMULATOR=<runner>] -P CheckOutputs.cmake
# Runs the C program in an emptied folder, then checks what it wrote:
# - the log, whole, against expected-log.txt, where {ticks}, {secs} and {id}
#   stand for the figures and the thread id that vary from run to run;
# - the summary's opening lines and the CSV's header, exactly;
# - each record's row of the CSV (thread, labels, kind, calls, samples)
#   against expected-records.txt, in any order, as the costliest comes first.
cmake_minimum_required(VERSION 3.16)

function(fail what)
    message(FATAL_ERROR "${what}")
endfunction()

# The file's text with "\r\n" as "\n".
function(read_text path variable)
    if(NOT EXISTS "${path}")
        fail("no file ${path}")
    endif()
    file(READ "${path}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    fail("${PROGRAM} exited with ${result}: the log was not written whole")
endif()

# The log, its varying numbers as placeholders.
read_text("${FOLDER}/Code Profiler Log.txt" log)
string(REGEX REPLACE "Avg Ticks: -?[0-9]+ Avg Secs: [0-9]+\\.[0-9]+" "Avg Ticks: {ticks} Avg Secs: {secs}" log "${log}")
string(REGEX REPLACE "Ticks: -?[0-9]+ Secs: [0-9]+\\.[0-9]+" "Ticks: {ticks} Secs: {secs}" log "${log}")
string(REGEX REPLACE "\nThread: Worker \\([0-9]+\\)\n" "\nThread: Worker ({id})\n" log "${log}")
read_text("${CMAKE_CURRENT_LIST_DIR}/expected-log.txt" expected)
if(NOT log STREQUAL expected)
    fail("the log differs from expected-log.txt:\n${log}")
endif()

read_text("${FOLDER}/Code Profiler Summary.txt" summary)
string(REGEX MATCH "^Build Info: C Consumer\nClock: performance counter, [0-9]+ ticks per second\nRun: [0-9.]+ [a-zµ]+ from Init to Shutdown\nThreads: 2, records: 8\n\nThread +Function +Location +Kind +Calls +Samples +Total +Share +Self +Self share +Mean +Min +Median +95th +Max\n"
       opening "${summary}")
if(opening STREQUAL "")
    fail("the summary opens otherwise:\n${summary}")
endif()

read_text("${FOLDER}/Code Profiler Summary.csv" csv)
string(REGEX REPLACE "\n$" "" csv "${csv}")
string(REPLACE "\n" ";" rows "${csv}")
list(POP_FRONT rows header)
if(NOT header STREQUAL "thread,thread id,function,location,kind,calls,samples,total ticks,total seconds,share,self ticks,self seconds,self share,mean ticks,mean seconds,min ticks,min seconds,median ticks,median seconds,95th ticks,95th seconds,max ticks,max seconds,percentiles")
    fail("the CSV's header is otherwise: ${header}")
endif()
# The thread as its name, the Init thread (named by its id alone) as "main".
set(records)
foreach(row IN LISTS rows)
    if(NOT row MATCHES "^(Worker \\([0-9]+\\)|[0-9]+),[0-9]+,([^,]*),([^,]*),([^,]*),([0-9]+),([0-9]+),")
        fail("a CSV row of another form: ${row}")
    endif()
    set(record "${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4},${CMAKE_MATCH_5},${CMAKE_MATCH_6}")
    set(thread main)
    if(CMAKE_MATCH_1 MATCHES "^Worker")
        set(thread Worker)
    endif()
    list(APPEND records "${thread},${record}")
endforeach()
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/expected-records.txt" expected_records)
list(SORT records)
list(SORT expected_records)
if(NOT records STREQUAL expected_records)
    string(REPLACE ";" "\n" records "${records}")
    fail("the CSV's records differ from expected-records.txt:\n${records}")
endif()
message(STATUS "the log and the summary are as expected")
