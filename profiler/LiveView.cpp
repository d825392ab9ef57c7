/*
 * Starts and ends the process's one browser view. Starting draws random bytes for a token, hands
 * page, token and snapshot source to a server, and stores the URL that later calls get back. Both
 * entry points hold the same lock throughout, so concurrent first calls cannot start two servers.
 */
#include "profiler/LiveView.h"

#include <mutex>
#include <new>

#include "profiler/serve/LiveAccess.h"
#include "profiler/serve/LivePageParts.h"
#include "profiler/serve/LiveServer.h"
#include "profiler/system/OutputSystem.h"

namespace profiler::detail {

namespace {

struct LiveView {
    std::mutex lock;
    std::string url;               // once served
    CLiveServer* server = nullptr; // never freed while the process runs: its thread may outlive main
};

LiveView& View()
{
    // Never deleted, so the lock stays usable while static objects are being destroyed.
    static LiveView* const view = new LiveView;
    return *view;
}

}  // namespace

LiveViewStart ServeLiveViewOnce(unsigned short port, std::function<std::string()> snapshot)
{
    LiveViewStart start;
    LiveView& view = View();
    std::lock_guard<std::mutex> hold(view.lock);
    if (!view.url.empty()) {
        start.url = view.url;
        return start;
    }
    start.told = true;
    try {
        unsigned char bytes[kTokenBytes];
        if (!FillRandomBytes(bytes, sizeof bytes)) {
            start.failure = "the system's random source, for its token, could not be read";
            return start;
        }
        LiveServerSetup setup;
        setup.port = port;
        setup.token = TokenText(bytes, sizeof bytes);
        setup.page = std::string(kLivePageHead) + "null" + kLivePageTail;
        setup.snapshot = std::move(snapshot);
        // Copied because setup is moved into Start before the URL is built.
        const std::string token = setup.token;
        auto* server = new CLiveServer;
        if (!server->Start(std::move(setup), start.failure)) {
            delete server;
            return start;
        }
        view.server = server;
        view.url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/?token=" + token;
        start.url = view.url;
    } catch (const std::bad_alloc&) {
        start.failure = "out of memory";
    }
    return start;
}

void EndLiveView(bool finalSnapshot)
{
    LiveView& view = View();
    std::lock_guard<std::mutex> hold(view.lock);
    // Null if nothing was served; url stays set, so ending does not allow a restart.
    if (view.server != nullptr)
        view.server->Stop(finalSnapshot);
}

}  // namespace profiler::detail
