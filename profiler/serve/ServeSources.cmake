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
    set(live "${profiler_serve_dir}/live-page")
    profiler_embed_page(${target} STEM live NAME LivePage PARTS_HEADER profiler/serve/LivePageParts.h
                        TEMPLATE "${live}/live.html" CSS "${profiler_output_dir}/report-page/report.css"
                        JS ${profiler_report_page_modules} "${live}/live-state.js" "${live}/live-frames.js"
                           "${live}/live.js")
endfunction()
