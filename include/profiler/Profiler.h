#ifndef PROFILER_PROFILER_H
#define PROFILER_PROFILER_H

// The profiler's public face. It brings no system header: what it holds of
// the system stays in the library's sources.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/DebugConsole.h"

// Where results go. Any other value times as usual and outputs nothing.
constexpr std::int32_t PROFILE_OUTPUT_DEBUGGER = 0;          // live reports to the debugger output
constexpr std::int32_t PROFILE_OUTPUT_CONSOLE = 1;           // live reports to the debug console
constexpr std::int32_t PROFILE_OUTPUT_LOG = 2;               // log file at Shutdown
constexpr std::int32_t PROFILE_OUTPUT_CONSOLE_AND_LOG = 3;   // both of the last two

namespace profiler::detail {
class CRecord;
class CThreadTable;
struct CallSite;
}  // namespace profiler::detail

// The process-wide profiler. Code brackets a region with Start and Stop,
// naming it by a function label and a location label; each distinct pair of
// labels has one record per thread, timed per call or averaged over a window
// of calls. Any thread may time regions at any time; each thread's table is
// its own.
class CProfiler {
public:
    // A copy of one record as it stood when it was taken.
    struct FUNCTION_PROFILE {
        std::string function;
        std::string location;
        std::string notes;                 // from the Start that made the record
        std::uint64_t callCount = 0;       // of closed calls; averaged: counting stops one past the window
        std::uint32_t sampleLimit = 1;     // averaged: the call that reports
        bool averaged = false;
        std::vector<std::int64_t> ticks;   // per closed call, in call order; averaged records use element 0
        std::int64_t totalTicks = 0;       // sum of the averaged samples
        std::uint64_t sampleCount = 0;     // how many samples totalTicks holds
        std::int64_t minTicks = 0;         // of the averaged samples added
        std::int64_t maxTicks = 0;
        std::uint64_t droppedSamples = 0;  // calls counted whose ticks could not be kept
        std::uint64_t openCalls = 0;       // calls started and not yet stopped, in no figure above
        // Where the time went, over every closed call (an averaged record's
        // past its window too):
        std::int64_t coveredTicks = 0;     // time inside its calls, each instant once
        std::int64_t selfTicks = 0;        // the same less the time inside regions nested in them
        std::uint64_t accountedCalls = 0;  // the closed calls the two hold
    };

    // A node of a thread's call tree: a record's calls under one path of callers.
    struct CALL_NODE {
        std::size_t profile = 0;           // index into the thread's profiles
        std::size_t parent = SIZE_MAX;     // index into the tree; SIZE_MAX for a root
        std::uint32_t depth = 0;           // 0 for a root
        std::uint64_t calls = 0;
        std::int64_t totalTicks = 0;
        std::int64_t selfTicks = 0;
    };

    // The records of one thread, in the order the thread made them.
    struct THREAD_PROFILES {
        std::uint32_t threadId = 0;
        std::string name;                  // as the outputs show it
        bool initThread = false;           // the thread that called Init
        std::vector<FUNCTION_PROFILE> profiles;
        std::vector<CALL_NODE> callTree;   // preorder
        std::uint32_t cutAtDepth = 0;      // calls from this depth on take no node; 0: none did
    };

    // What a scope keeps between its Start and its Stop: its thread's table,
    // which is never freed, and its record's place there, which stays the
    // record's whatever form the record takes once its thread has ended.
    struct OpenRegion {
        profiler::detail::CThreadTable* table = nullptr;
        std::uint32_t record = 0;
    };

    static CProfiler& GetInstance();

    void Init(std::string buildInformation, std::int32_t mode);
    void Start(std::string_view function, std::string_view location, std::string_view notes,
               bool averaged, std::uint32_t sampleLimit);
    void Stop(std::string_view function, std::string_view location);
    double TicksToSeconds(std::int64_t ticks) const;
    // Writes the log (modes 2 and 3), then frees the console (modes 1 and 3).
    // True when the log was written whole, or the mode writes none. The
    // tables stay and the profiler stays usable.
    bool Shutdown();
    // Live reports are written by the profiler's own thread, a moment after
    // their Stop. Returns once every report made before the call has reached
    // the console or the debugger output: before a program reads its own
    // console, or stops in a debugger.
    void Flush();

    // Files that Shutdown writes beside the log, in any mode, once turned on
    // (any time before Shutdown):
    // "Code Profiler Summary.txt" and "Code Profiler Summary.csv", one row
    // for each record of every thread, the costliest first;
    void WriteSummary(bool on);
    // "Code Profiler Trace.json", every call on a timeline, for trace
    // viewers; while it is on, per-call records keep each call's start
    // (8 bytes more a call), so turn it on before the calls it should show;
    void WriteTrace(bool on);
    // Bytes the trace takes at most, 5000000 unless set, 0 for no limit: a
    // trace of more calls keeps every call of the regions that fit and the
    // longest calls of the others, and says in it and in the summary how
    // many it left out of each.
    void SetTraceBudget(std::uint64_t bytes);
    std::uint64_t TraceBudget() const;
    // "Code Profiler Report.html", the summary with charts, in one page that
    // any browser opens with nothing loaded from elsewhere; it keeps each
    // call's start as the trace does, to show when the calls happened.
    void WriteReport(bool on);
    // "Code Profiler Capture.cpcap", the whole run in a compact binary file,
    // for the code-profiler command to compare with another run or to make
    // its summary, trace and report from later; each call's start is in it
    // while the trace or the report keeps them.
    void WriteCapture(bool on);

    // A label of the run kept in its capture, such as the build's commit or
    // its time, by which `code-profiler history` can order the runs; at most
    // 256 bytes (a longer one is cut), empty unless set.
    void SetRunLabel(std::string_view label);
    std::string RunLabel() const;

    // Frames: a mark ends the current frame and starts the next (the first
    // mark starts the first frame), from any thread, usually the one that
    // presents. MarkFrame() marks the default set, "Frame"; a name keeps a
    // set of its own (a physics step, a render thread). With the summary
    // on, Shutdown writes "Code Profiler Frames.csv", one row a frame, and
    // the summary, the trace and the report show the frames. A mark costs
    // less than a Start and Stop and keeps 8 bytes, within the memory
    // budget; frames past it are counted as lost.
    void MarkFrame();
    void MarkFrame(std::string_view name);
    // A frame longer than this is over budget (1000/60 ms unless set). NaN
    // or an infinity is refused, said once in the debugger output, and the
    // budget stays as it was.
    void SetFrameBudget(double milliseconds);

    // The live view: the running program's records, call trees and frames
    // in a browser, served from a thread of the profiler's own on
    // 127.0.0.1 alone, at port (0: a free one). Returns the view's URL,
    // http://127.0.0.1:PORT/?token=TOKEN, and tells it in the debugger output
    // and on the console as "Code Profiler live view: URL"; every request
    // needs the token. Empty, with the reason told in the same places, when
    // it cannot be served (a port taken); a later call tries again. Before
    // or after Init; once served, a later call returns the same URL.
    // Shutdown ends it: the viewers are told the run ended.
    std::string ServeLiveView(unsigned short port = 0);

    // The calling thread's name in the log and in its live reports.
    void NameThread(std::string_view name);
    // Bytes of samples held in memory over all records; past it, full blocks
    // of samples move to a spill file in the temporary folder.
    void SetMemoryBudget(std::size_t bytes);
    std::size_t MemoryBudget() const;

    // For the scope macros: a call site finds its record once per thread, and
    // a scope stops the record it started. Static, so that a scope needs no
    // GetInstance on its path.
    static OpenRegion StartAt(profiler::detail::CallSite& site, std::string_view function, std::string_view location,
                              std::string_view notes, bool averaged, std::uint32_t sampleLimit);
    static void StopAt(const OpenRegion& region);

    // Copies of the records: of the thread that called Init (or, before any
    // Init, of the calling thread), and of every thread in log order.
    std::vector<FUNCTION_PROFILE> Profiles() const;
    std::vector<THREAD_PROFILES> ThreadProfiles() const;
    const CDebugConsole& Console() const { return console; }
    const std::string& BuildInfo() const { return buildInfo; }
    std::int32_t OutputMode() const { return outputMode.load(std::memory_order_relaxed); }
    std::int64_t Frequency() const { return frequency.load(std::memory_order_relaxed); }

    CProfiler(const CProfiler&) = delete;
    CProfiler& operator=(const CProfiler&) = delete;

private:
    CProfiler();
    ~CProfiler();

    // table is the record's own, which the caller has at hand. False when
    // the record had no call open, so that nothing closed.
    static bool FinishStop(profiler::detail::CThreadTable& table, profiler::detail::CRecord& record,
                           std::int64_t stopTicks);
    void OpenConsole();
    void CloseConsole();
    void WriteConsoleHeader();
    void ReportProfile(const profiler::detail::CRecord& record, std::uint64_t callNumber, std::int64_t ticks);
    // Turns the output of that name in the list of outputs on or off.
    void TurnOutput(std::string_view name, bool on);
    // Per-call records keep each call's start while an output on needs them.
    void KeepStartsForOutputs();
    void FirstFrameMarked();
    // The run at this moment as the live view serves it, on the view's thread.
    std::string TakeViewSnapshot() const;

    CDebugConsole console;
    std::string buildInfo;
    std::atomic<std::int64_t> frequency{0};
    std::atomic<std::int32_t> outputMode{0};
    std::atomic<bool> initialised{false};
    bool ownsConsole = false;   // opened by Init, not the program's own
    std::atomic<std::int64_t> initTicks{0};   // the counter at the latest Init
    std::atomic<std::uint32_t> outputsOn{0};   // bit i: output i of the list of outputs
    std::atomic<bool> framesMarked{false};
    std::atomic<bool> liveViewServed{false};  // its frames show what ran in them, as the report's do
    std::atomic<std::uint64_t> traceBudget;    // bytes of the trace at most; 0 for no limit
    std::string runLabel;                      // under the registry's control lock
};

#include "profiler/ProfileScope.h"

#endif
