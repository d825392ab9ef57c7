# Run at build time (cmake -P): puts report.css and the script files into
# report.html (where it says @PAGE_SCRIPTS@: the data's element and the
# scripts, the same in every page), splits the page where the data goes and
# writes
#   OUTPUT_SOURCE  a C++ source defining kReportPageHead and kReportPageTail
#   OUTPUT_HEAD    the head as a file, for the browser tests
#   OUTPUT_TAIL    the tail as a file, for the browser tests
# Inputs: TEMPLATE (a path), CSS and JS (paths separated by commas, joined in
# that order into the page's one style and one script). Another page built
# from the report's code and look (the history's) names itself with NAME
# (kNAMEHead and kNAMETail, default ReportPage) and PARTS_HEADER, the header
# that declares them.

foreach(var TEMPLATE CSS JS OUTPUT_SOURCE OUTPUT_HEAD OUTPUT_TAIL)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "EmbedReportPage: ${var} not given")
    endif()
endforeach()

function(read_source path out)
    file(READ "${path}" text)
    # A checkout with Windows line ends gives the same page.
    string(REPLACE "\r\n" "\n" text "${text}")
    # Byte-wise pieces must not split a character.
    string(ASCII 9 tab)
    if(text MATCHES "[^${tab}\n -~]")
        message(FATAL_ERROR "${path}: keep the page's sources ASCII (write other characters as escapes)")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED NAME)
    set(NAME ReportPage)
endif()
if(NOT DEFINED PARTS_HEADER)
    set(PARTS_HEADER profiler/output/ReportPageParts.h)
endif()

get_filename_component(template_name "${TEMPLATE}" NAME)
read_source("${TEMPLATE}" page)
string(REPLACE "," ";" css_files "${CSS}")
set(css "")
foreach(css_file IN LISTS css_files)
    read_source("${css_file}" css_part)
    string(APPEND css "${css_part}")
endforeach()
string(REPLACE "," ";" js_files "${JS}")
set(js "")
foreach(js_file IN LISTS js_files)
    read_source("${js_file}" js_part)
    string(APPEND js "${js_part}")
endforeach()

string(TOLOWER "${js}" js_lower)
string(TOLOWER "${css}" css_lower)
if(js_lower MATCHES "</script" OR js_lower MATCHES "<!--")
    message(FATAL_ERROR "${JS}: \"</script\" or \"<!--\" would end or break the page's script element")
endif()
if(css_lower MATCHES "</style")
    message(FATAL_ERROR "${CSS}: \"</style\" would end the page's style element")
endif()

# Every page carries its data and its scripts the one way: the data as a
# JSON element the scripts read, the scripts in one strict function.
string(CONCAT page_scripts
    "<script type=\"application/json\" id=\"profile-data\">@REPORT_DATA@</script>\n"
    "<script>\n(function () {\n'use strict';\n@REPORT_JS@\n})();\n</script>")
string(REPLACE "@PAGE_SCRIPTS@" "${page_scripts}" page "${page}")
string(REPLACE "@REPORT_CSS@" "${css}" page "${page}")
string(REPLACE "@REPORT_JS@" "${js}" page "${page}")

set(marker "@REPORT_DATA@")
string(FIND "${page}" "${marker}" at)
string(FIND "${page}" "${marker}" last_at REVERSE)
if(at EQUAL -1 OR NOT at EQUAL last_at)
    message(FATAL_ERROR "${TEMPLATE}: ${marker} must occur exactly once")
endif()
string(LENGTH "${marker}" marker_length)
math(EXPR tail_begin "${at} + ${marker_length}")
string(SUBSTRING "${page}" 0 ${at} head)
string(SUBSTRING "${page}" ${tail_begin} -1 tail)

# Each part as an array of its bytes: a string literal has a limit in some
# compilers (MSVC takes 16,380 bytes in one and about 64 KiB once adjacent
# ones are joined) that a page of many script files passes.
function(cxx_bytes text out)
    string(HEX "${text}" hex)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," code "${hex}")
    # 24 bytes a line (CMake's expressions count no repeats).
    string(REPEAT "0x[0-9a-f][0-9a-f]," 24 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " code "${code}")
    set(${out} "    ${code}0\n" PARENT_SCOPE)
endfunction()

cxx_bytes("${head}" head_code)
cxx_bytes("${tail}" tail_code)

set(source "// Generated at build time by profiler/output/report-page/EmbedReportPage.cmake from
// ${template_name} and its style and script files: edit them instead.

#include \"${PARTS_HEADER}\"

namespace profiler::detail {

namespace {

const char kHead[] = {
${head_code}};

const char kTail[] = {
${tail_code}};

}  // namespace

const char* const k${NAME}Head = kHead;
const char* const k${NAME}Tail = kTail;

}  // namespace profiler::detail
")

file(WRITE "${OUTPUT_SOURCE}" "${source}")
file(WRITE "${OUTPUT_HEAD}" "${head}")
file(WRITE "${OUTPUT_TAIL}" "${tail}")
