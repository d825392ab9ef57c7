# The sources of output/, of the run model and of the capture, which need no
# Win32: compiled into the profiler, and on their own in the native build
# (with system/PortableSystem.cpp in place of system/Win32System.cpp behind
# system/OutputSystem.h).
set(profiler_output_dir "${CMAKE_CURRENT_LIST_DIR}")
set(profiler_output_sources
    ../run/RunModel.h Average.h SaturatingTicks.h FailureTeller.h ../system/OutputSystem.h OutputFile.cpp OutputFile.h OutputNames.h
    OutputList.cpp OutputList.h
    LogFile.cpp LogFile.h SummaryRows.cpp SummaryRows.h SummaryCharts.cpp SummaryCharts.h SummaryColumns.cpp SummaryColumns.h
    SummaryFile.cpp SummaryFile.h TraceFile.cpp TraceFile.h ReportPageFile.cpp ReportPageFile.h
    ReportPageFrames.cpp ReportPageFrames.h ReportPageParts.h NumberText.cpp NumberText.h NearestRank.h SampleStatistics.cpp SampleStatistics.h
    LogLinearHistogram.cpp LogLinearHistogram.h
    DurationHistogram.cpp DurationHistogram.h TimeStrip.cpp TimeStrip.h
    DurationText.cpp DurationText.h ShareText.cpp ShareText.h CsvField.cpp CsvField.h LabelText.cpp LabelText.h
    Utf8Text.cpp Utf8Text.h JsonString.cpp JsonString.h JsonWriter.cpp JsonWriter.h
    TraceTime.cpp TraceTime.h TraceEvent.cpp TraceEvent.h TracePlan.cpp TracePlan.h HotRecords.cpp HotRecords.h OpenRecords.cpp OpenRecords.h
    RunReadings.cpp RunReadings.h FrameRegions.cpp FrameRegions.h FramesFile.cpp FramesFile.h FramesSummary.cpp FramesSummary.h
    TraceFrames.cpp TraceFrames.h
    ../capture/CaptureFormat.h ../capture/VarInt.h ../capture/Crc32.cpp ../capture/Crc32.h ../capture/CaptureWriter.cpp ../capture/CaptureWriter.h
    ../capture/CaptureFile.cpp ../capture/CaptureFile.h
    ../capture/CaptureReader.cpp ../capture/CaptureReader.h ../capture/CapturedRun.cpp ../capture/CapturedRun.h)
list(TRANSFORM profiler_output_sources PREPEND "${profiler_output_dir}/")

# The report page's script files but the one that starts it, in the order
# they are joined; the live view's page (profiler/serve/) is made of them too.
set(profiler_report_page_modules report-text.js report-dom.js report-data.js report-charts.js report-columns.js
    report-table-state.js report-table-view.js report-flame.js report-frames-data.js report-frames.js
    report-threads.js)
list(TRANSFORM profiler_report_page_modules PREPEND "${profiler_output_dir}/report-page/")

# A page made of the report page's look and code (report-page/EmbedReportPage.cmake):
# TEMPLATE with its CSS and JS files, joined in the order given, built into
# target as NAME's C++ arrays of bytes (declared in PARTS_HEADER); its head
# and tail also land as STEM-head.html and STEM-tail.html in the build's
# STEM-page/ folder, for the browser tests.
set(profiler_embed_page_script "${profiler_output_dir}/report-page/EmbedReportPage.cmake" CACHE INTERNAL
    "the step that builds a page in")
function(profiler_embed_page target)
    cmake_parse_arguments(PAGE "" "STEM;NAME;PARTS_HEADER;TEMPLATE" "CSS;JS" ${ARGN})
    set(page_dir "${PROJECT_BINARY_DIR}/${PAGE_STEM}-page")
    set(page_source "${page_dir}/${PAGE_NAME}.cpp")
    list(JOIN PAGE_CSS "," css_list)
    list(JOIN PAGE_JS "," script_list)
    add_custom_command(
        OUTPUT "${page_source}" "${page_dir}/${PAGE_STEM}-head.html" "${page_dir}/${PAGE_STEM}-tail.html"
        COMMAND "${CMAKE_COMMAND}"
                "-DTEMPLATE=${PAGE_TEMPLATE}" "-DCSS=${css_list}" "-DJS=${script_list}"
                "-DNAME=${PAGE_NAME}" "-DPARTS_HEADER=${PAGE_PARTS_HEADER}"
                "-DOUTPUT_SOURCE=${page_source}"
                "-DOUTPUT_HEAD=${page_dir}/${PAGE_STEM}-head.html"
                "-DOUTPUT_TAIL=${page_dir}/${PAGE_STEM}-tail.html"
                -P "${profiler_embed_page_script}"
        DEPENDS "${PAGE_TEMPLATE}" ${PAGE_CSS} ${PAGE_JS} "${profiler_embed_page_script}"
        COMMENT "Embedding the ${PAGE_STEM} page"
        VERBATIM)
    target_sources(${target} PRIVATE "${page_source}")
endfunction()

# The HTML report page, from its own files under report-page/; report.js
# starts the page and comes last among its scripts.
function(profiler_embed_report_page target)
    set(page "${profiler_output_dir}/report-page")
    profiler_embed_page(${target} STEM report NAME ReportPage PARTS_HEADER profiler/output/ReportPageParts.h
                        TEMPLATE "${page}/report.html" CSS "${page}/report.css"
                        JS ${profiler_report_page_modules} "${page}/report.js")
endfunction()
