#ifndef PROFILER_HISTORY_HISTORY_PAGE_PARTS_H
#define PROFILER_HISTORY_HISTORY_PAGE_PARTS_H

// Internal to the profiler: the history's HTML page, built from
// profiler/history/history-page/ with the report page's look and helpers
// (report.css, report-text.js, report-dom.js) at build time, as the report
// page is (EmbedReportPage.cmake).
//
// The page is head + data + tail, where the data is the history's JSON with
// every '<' written as \u003c, so that it cannot close its <script> element.

namespace profiler::detail {

extern const char* const kHistoryPageHead;
extern const char* const kHistoryPageTail;

}  // namespace profiler::detail

#endif
