#ifndef PROFILER_SERVE_LIVE_PAGE_PARTS_H
#define PROFILER_SERVE_LIVE_PAGE_PARTS_H

// Internal to the profiler: the live page, built into the library from
// profiler/serve/live-page/ and the report page's style and script modules.
// The page is head + data + tail, as the report page is; the live view
// serves it with no data ("null"): the page reads the run from /events.

namespace profiler::detail {

extern const char* const kLivePageHead;
extern const char* const kLivePageTail;

}  // namespace profiler::detail

#endif
