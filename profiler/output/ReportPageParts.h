#ifndef PROFILER_OUTPUT_REPORT_PAGE_PARTS_H
#define PROFILER_OUTPUT_REPORT_PAGE_PARTS_H

// Internal to the profiler: the HTML report page, built into the library from
// profiler/output/report-page/ (report.html, report.css, report.js) at build time.
//
// The page is head + data + tail, where the data is the run's JSON with every
// '<' written as \u003c, so that it cannot close its <script> element.

namespace profiler::detail {

// Everything up to where the data goes, ending in <script ... id="profile-data">.
extern const char* const kReportPageHead;
// Everything after the data, starting with </script>.
extern const char* const kReportPageTail;

}  // namespace profiler::detail

#endif
