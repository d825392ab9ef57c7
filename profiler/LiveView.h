#ifndef PROFILER_LIVE_VIEW_H
#define PROFILER_LIVE_VIEW_H

// Internal to the profiler: the one live view of the process, served by
// serve/LiveServer.h. Its URL carries a token made once from the system's
// cryptographic random source.

#include <functional>
#include <string>

namespace profiler::detail {

struct LiveViewStart {
    std::string url;       // empty when it could not be served
    std::string failure;   // why, then
    bool told = false;     // this call started it or failed: say so
};

// Serves the view at 127.0.0.1:port (0: a free port), taking each update from
// snapshot; once served (or ended), every later call returns the same URL and
// tells nothing. A call after a failure tries again.
LiveViewStart ServeLiveViewOnce(unsigned short port, std::function<std::string()> snapshot);
// Tells the viewers the run ended (with a last update when finalSnapshot),
// closes them and joins the server's thread, within a fraction of a second.
void EndLiveView(bool finalSnapshot);

}  // namespace profiler::detail

#endif
