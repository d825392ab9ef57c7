# The live view's sources that need no Win32, compiled into the profiler (with
# WinsockSockets.cpp behind Sockets.h) and natively (with PosixSockets.cpp).
set(profiler_serve_dir "${CMAKE_CURRENT_LIST_DIR}")
set(profiler_serve_sources
    HttpRequest.cpp HttpRequest.h LiveAccess.cpp LiveAccess.h LiveAnswers.cpp LiveAnswers.h
    LiveSnapshot.cpp LiveSnapshot.h LiveServer.cpp LiveServer.h Sockets.h LivePageParts.h)
list(TRANSFORM profiler_serve_sources PREPEND "${profiler_serve_dir}/")

# The live page: live-page/live.html with the report page's style and script
# modules (output/OutputSources.cmake) and its own scripts after them, built
# in by the report page's own embedding step.
function(profiler_embed_live_page target)
    set(page_dir "${PROJECT_BINARY_DIR}/live-page")
    set(page_source "${page_dir}/LivePage.cpp")
    set(live "${profiler_serve_dir}/live-page")
    set(report "${profiler_output_dir}/report-page")
    set(scripts ${profiler_report_page_modules} "${live}/live-state.js" "${live}/live-frames.js" "${live}/live.js")
    list(JOIN scripts "," script_list)
    add_custom_command(
        OUTPUT "${page_source}" "${page_dir}/live-head.html" "${page_dir}/live-tail.html"
        COMMAND "${CMAKE_COMMAND}"
                "-DTEMPLATE=${live}/live.html" "-DCSS=${report}/report.css" "-DJS=${script_list}"
                "-DNAME=LivePage" "-DPARTS_HEADER=profiler/serve/LivePageParts.h"
                "-DOUTPUT_SOURCE=${page_source}"
                "-DOUTPUT_HEAD=${page_dir}/live-head.html"
                "-DOUTPUT_TAIL=${page_dir}/live-tail.html"
                -P "${report}/EmbedReportPage.cmake"
        DEPENDS "${live}/live.html" "${report}/report.css" ${scripts} "${report}/EmbedReportPage.cmake"
        COMMENT "Embedding the live page"
        VERBATIM)
    target_sources(${target} PRIVATE "${page_source}")
endfunction()
