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

# The HTML report page, from its own files under report-page/, built in as
# C++ arrays of bytes; its head and tail also land as files for the browser tests.
function(profiler_embed_report_page target)
    set(page_dir "${PROJECT_BINARY_DIR}/report-page")
    set(page_source "${page_dir}/ReportPage.cpp")
    set(page "${profiler_output_dir}/report-page")
    # The page's script files, in the order they are joined into its one
    # script: report.js starts the page and comes last.
    set(scripts ${profiler_report_page_modules} "${page}/report.js")
    list(JOIN scripts "," script_list)
    add_custom_command(
        OUTPUT "${page_source}" "${page_dir}/report-head.html" "${page_dir}/report-tail.html"
        COMMAND "${CMAKE_COMMAND}"
                "-DTEMPLATE=${page}/report.html" "-DCSS=${page}/report.css" "-DJS=${script_list}"
                "-DOUTPUT_SOURCE=${page_source}"
                "-DOUTPUT_HEAD=${page_dir}/report-head.html"
                "-DOUTPUT_TAIL=${page_dir}/report-tail.html"
                -P "${page}/EmbedReportPage.cmake"
        DEPENDS "${page}/report.html" "${page}/report.css" ${scripts} "${page}/EmbedReportPage.cmake"
        COMMENT "Embedding the report page"
        VERBATIM)
    target_sources(${target} PRIVATE "${page_source}")
endfunction()
