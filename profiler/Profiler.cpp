// The profiler's face: made on first use, Init, the pair of Start and Stop,
// live reports handed on, Flush, Shutdown, the setters, and the copies of
// the records that tests and tools read. It calls into timing, live and
// output; none of them calls back.

#include "profiler/Profiler.h"
#include "profiler/ProfilerC.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "profiler/LiveView.h"
#include "profiler/live/LiveReport.h"
#include "profiler/run/RunSnapshot.h"
#include "profiler/output/OutputMode.h"
#include "profiler/NoInline.h"
#include "profiler/ProcessClaim.h"
#include "profiler/RunIdentity.h"
#include "profiler/run/RunCopies.h"
#include "profiler/SystemError.h"
#include "profiler/ThisModule.h"
#include "profiler/clock/Counter.h"
#include "profiler/live/LiveWriter.h"
#include "profiler/output/FailureTeller.h"
#include "profiler/output/HotRecords.h"
#include "profiler/output/LogFile.h"
#include "profiler/output/OpenRecords.h"
#include "profiler/output/OutputFile.h"
#include "profiler/output/OutputList.h"
#include "profiler/output/OutputNames.h"
#include "profiler/serve/LiveSnapshot.h"
#include "profiler/timing/FrameMarks.h"
#include "profiler/timing/PairSlowPaths.h"
#include "profiler/timing/ReadyBlocks.h"
#include "profiler/timing/Record.h"
#include "profiler/timing/Registry.h"
#include "profiler/timing/SpillFile.h"
#include "profiler/timing/ThreadName.h"

using profiler::detail::CRecord;
using profiler::detail::CRegistry;
using profiler::detail::CThreadCalls;
using profiler::detail::CThreadTable;

namespace {

// Spelled as the console has always been titled; programs look for it so.
constexpr const char* kConsoleTitle = "Code Pofiler Debug Console";
constexpr const char* kConsoleRule =
    "-------------------------------------------------------------------------------";

// Says once, in the debugger output and on the console when it is open,
// that output was lost and why.
// Put together in a buffer of its own, so that a failure is told where the
// heap is gone (an output that could not be written, say); a failure longer
// than it is cut.
void TellFailure(CDebugConsole& console, std::string_view failure)
{
    constexpr std::string_view kPrefix = "Code Profiler: ";
    char text[2048];
    const std::size_t size = std::min(failure.size(), sizeof text - kPrefix.size() - 2);
    std::memcpy(text, kPrefix.data(), kPrefix.size());
    std::memcpy(text + kPrefix.size(), failure.data(), size);
    text[kPrefix.size() + size] = '\n';
    text[kPrefix.size() + size + 1] = '\0';
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    OutputDebugStringA(text);
    if (console.IsOpen()) {
        console.SetColor(0);
        console.Write(std::string_view(text, kPrefix.size() + size + 1));
    }
}

class CConsoleTeller final : public profiler::detail::CFailureTeller {
public:
    explicit CConsoleTeller(CDebugConsole& console) : console(console) {}
    void Tell(std::string_view failure) override { TellFailure(console, failure); }

private:
    CDebugConsole& console;
};



// Each per-call record of more than a million calls, once in the debugger
// output, with what its calls cost in the files: the first thing to change
// when a trace will not open or a log is huge.
void TellHotRecords(const profiler::detail::CRun& run, const profiler::detail::RunReadings& readings, bool logWritten,
                    bool traceWritten)
{
    for (const profiler::detail::HotRecord& hot : profiler::detail::FindHotRecords(
             run, readings.havePlan ? &readings.plan : nullptr, logWritten, traceWritten)) {
        const std::string text = "Code Profiler: " + profiler::detail::HotRecordText(hot) + "\n";
        std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
        OutputDebugStringA(text.c_str());
    }
}

// The run could not be read at Shutdown: each file it would have written,
// named, with no heap needed.
void TellRunNotRead(profiler::detail::CFailureTeller& teller, bool writesLog, std::uint32_t outputs)
{
    if (writesLog)
        profiler::detail::TellFileFailure(teller, "the log file", profiler::detail::kLogFileName,
                                          profiler::detail::COutputFile::Failure::memory, 0);
    // The frames file is written only where a frame was marked.
    if (!profiler::detail::AnyFrameMarked())
        outputs &= ~(std::uint32_t{1} << profiler::detail::OutputIndex("frames"));
    profiler::detail::TellOutputsLost(outputs, teller);
}

// Each record with calls still open, once a Shutdown, with what they did to
// the thread's figures: the log only counts them, and the time they held
// went to the region they were started in.
void TellOpenRecords(const profiler::detail::CRun& run, profiler::detail::CFailureTeller& teller)
{
    for (const profiler::detail::OpenRecord& open : profiler::detail::FindOpenRecords(run))
        teller.Tell(profiler::detail::OpenRecordText(open));
}

// A second static copy of the profiler in the process: told once, at its
// first Init; it writes no files, so the first copy's stay as they are.
void TellSecondCopy(CDebugConsole& console)
{
    static bool told = false;
    const profiler::detail::ProcessClaim claim = profiler::detail::ClaimProcess();
    if (claim.first || told)
        return;
    told = true;
    TellFailure(console, "the profiler in \"" + claim.thisModule + "\" is a second copy in this process, after the one in \"" +
                             claim.firstModule +
                             "\": it writes no files, so as not to overwrite that one's; link every module of the "
                             "program to the shared profiler (CodeProfiler::profiler_shared)");
}

// Samples past the memory budget that had nowhere to go: told once, before
// the log that counts them.
void TellSpillFailure(profiler::detail::CFailureTeller& teller)
{
    profiler::detail::SpillFailure failure;
    if (!profiler::detail::TakeSpillFailure(failure))
        return;
    const std::string reason = profiler::detail::ErrorText(failure.error);
    const std::string lost = ", so calls past the memory budget are counted, not kept: ";
    teller.Tell(failure.made ? "the spill file \"" + failure.where + "\" could not be written" + lost + reason
                             : "the spill file could not be made in \"" + failure.where + "\"" + lost + reason);
}

// Marks of named sets past the most that are kept: counted, never written,
// so said once rather than lost without a word.
void TellFrameSetsNotKept(profiler::detail::CFailureTeller& teller)
{
    const std::uint64_t marks = profiler::detail::MarksOfSetsNotKept();
    if (marks == 0)
        return;
    teller.Tell(std::to_string(marks) + (marks == 1 ? " frame mark was" : " frame marks were") +
                " not kept: a run keeps at most " + std::to_string(profiler::detail::kMostFrameSets) +
                " frame sets");
}

// Says a line of the live view as it is, in the debugger output and on the
// console when it is open.
void TellLiveView(CDebugConsole& console, const std::string& line)
{
    const std::string text = line + "\n";
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    OutputDebugStringA(text.c_str());
    if (console.IsOpen()) {
        console.SetColor(0);
        console.Write(text);
    }
}

// The copies of the records hold every call that has ended as they are made.
profiler::detail::RunFacts EveryEndedCall()
{
    profiler::detail::RunFacts facts;
    facts.endTicks = INT64_MAX;
    return facts;
}

std::string LocalTimeNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    const int length = wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                                 now.wMinute, now.wSecond);
    return std::string(text, static_cast<std::size_t>(length));
}

// The run's facts as the outputs show them; the snapshot reads the moment
// that ends the run.
profiler::detail::RunFacts RunFactsOf(const std::string& buildInfo, std::int64_t frequency, std::int64_t initTicks,
                                      std::uint64_t traceBudget, const std::string& runLabel)
{
    profiler::detail::RunFacts facts;
    facts.buildInfo = buildInfo;
    facts.clock = profiler::detail::CounterName();
    facts.frequency = frequency;
    facts.initTicks = initTicks;
    facts.processId = profiler::detail::ThisProcessId();
    facts.date = LocalTimeNow();
    facts.traceBudget = traceBudget;
    facts.runLabel = runLabel;
    facts.runId = profiler::detail::RunIdentity();
    return facts;
}

}  // namespace

CProfiler& CProfiler::GetInstance()
{
    static CProfiler instance;
    return instance;
}

CProfiler::CProfiler() : traceBudget(profiler::detail::kDefaultTraceBudget)
{
    CRegistry::Get();
}

// The module that carries this copy ends (its static objects go): a copy in
// a DLL takes back what would run its code after it is gone, and gives up
// its claim; a copy that timed regions with no Init says they are lost.
CProfiler::~CProfiler()
{
    using profiler::detail::ModuleEnd;
    const ModuleEnd end = profiler::detail::HowThisModuleEnds();
    if (end == ModuleEnd::withTheProgram)
        return;
    CRegistry& registry = CRegistry::Get();
    if (!initialised.load(std::memory_order_relaxed) && registry.AnyTableMade()) {
        // Straight to the debugger output, with no heap: at the process's end
        // a thread cut off may hold the heap's lock or the output lock; with
        // no Init no console is open.
        char module[MAX_PATH + 1];
        if (GetModuleFileNameA(profiler::detail::ThisModule(), module, MAX_PATH) == 0)
            lstrcpyA(module, "an unknown module");
        char told[1024];
        wsprintfA(told,
                  "Code Profiler: the profiler in \"%s\" timed regions, but no Init started it, so they are in no "
                  "output; start it with Init and end it with Shutdown in that module, or link every module of the "
                  "program to the shared profiler (CodeProfiler::profiler_shared)\n",
                  module);
        OutputDebugStringA(told);
    }
    if (end == ModuleEnd::unloaded) {
        // The view's thread runs this module's code: it ends first.
        profiler::detail::EndLiveView(false);
        registry.TakeBackThreadEnd();
        profiler::detail::StopReadyBlocks();
        profiler::detail::EndProcessClaim();
    }
}

// The counter is read as the last step of a Start and the first of a Stop, so
// that none of the profiler's own work (finding the record, growing its
// blocks) falls inside the measured interval. What a pair does every time
// stays in Start, Stop, StartAt and StopAt (and the C interface's
// cprof_site_start, which shares StartAt's code); a thread's first call, a new
// record, a site's first pass and a region stopped on another thread go out of
// line (timing/PairSlowPaths.h), so that the pair's own code stays short.
void CProfiler::Start(std::string_view function, std::string_view location, std::string_view notes,
                      bool averaged, std::uint32_t sampleLimit)
{
    CThreadTable* table = CRegistry::ThisThreadIfAny();
    CRecord* record = table != nullptr ? table->FindHinted(function, location) : nullptr;
    if (record == nullptr) {
        record = profiler::detail::FindOrAddSlowly(function, location, notes, averaged, sampleLimit);
        if (record == nullptr)
            return;
        // The record's table is this thread's, made by the slow path where
        // the thread had none.
        table = &record->table;
    }
    std::int64_t* startTicks = table->calls.Open(*record, averaged);
    if (startTicks == nullptr)
        return;
    *startTicks = profiler::detail::ReadCounter();
}

void CProfiler::Stop(std::string_view function, std::string_view location)
{
    const std::int64_t stopTicks = profiler::detail::ReadCounter();
    CThreadTable* table = CRegistry::ThisThreadIfAny();
    CRecord* record = table != nullptr ? table->Find(function, location) : nullptr;
    if (record == nullptr || !FinishStop(*table, *record, stopTicks))
        profiler::detail::TellIfStartedElsewhere(function, location);
}

namespace {

// A site's pass, for the scopes and the C interface's region pair alike: the
// region it opened (its table and its record's place there), or none.
inline CProfiler::OpenRegion OpenAtSite(profiler::detail::CallSite& site, std::string_view function, std::string_view location,
                           std::string_view notes, bool averaged, std::uint32_t sampleLimit)
{
    // A site's number never changes once given; 0 (none yet) finds no record.
    CThreadTable* table = CRegistry::ThisThreadIfAny();
    CRecord* record = table != nullptr ? table->AtSite(site.number.load(std::memory_order_relaxed)) : nullptr;
    // A site's labels may be computed: the record it found is checked.
    if (record == nullptr || !record->NamedBy(function, location)) {
        record = profiler::detail::FindForSiteSlowly(site.number, function, location, notes, averaged, sampleLimit);
        if (record == nullptr)
            return {};
        // The record's table is this thread's, made by the slow path where
        // the thread had none.
        table = &record->table;
    }
    std::int64_t* startTicks = table->calls.Open(*record, averaged);
    if (startTicks == nullptr)
        return {};
    *startTicks = profiler::detail::ReadCounter();
    return CProfiler::OpenRegion{table, record->place};
}

}  // namespace

CProfiler::OpenRegion CProfiler::StartAt(profiler::detail::CallSite& site, std::string_view function,
                                         std::string_view location, std::string_view notes, bool averaged,
                                         std::uint32_t sampleLimit)
{
    return OpenAtSite(site, function, location, notes, averaged, sampleLimit);
}

// The C interface's pair opens here, beside StartAt, with no call between
// (the rest of the interface is in ProfilerC.cpp). The C program's static
// site is a CallSite: a lone 32-bit word, its own atomic, zero before its
// first use; its region is an OpenRegion, member for member. The macros give
// a null label the length 0, an empty text as it stands.
static_assert(sizeof(cprof_site) == sizeof(profiler::detail::CallSite), "cprof_site holds a CallSite");
static_assert(alignof(cprof_site) == alignof(profiler::detail::CallSite), "cprof_site holds a CallSite");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "a CallSite is a plain word");
static_assert(sizeof(unsigned) == sizeof(std::uint32_t), "a sample limit and a record's place are 32-bit");
static_assert(sizeof(cprof_region) == sizeof(CProfiler::OpenRegion), "cprof_region holds an OpenRegion");
static_assert(alignof(cprof_region) == alignof(CProfiler::OpenRegion), "cprof_region holds an OpenRegion");
static_assert(offsetof(cprof_region, table) == offsetof(CProfiler::OpenRegion, table), "cprof_region holds an OpenRegion");
static_assert(offsetof(cprof_region, record) == offsetof(CProfiler::OpenRegion, record), "cprof_region holds an OpenRegion");
extern "C" cprof_region cprof_site_start(cprof_site* site, const char* function, size_t function_length,
                                         const char* location, size_t location_length, const char* notes,
                                         size_t notes_length, int averaged, unsigned sample_limit)
{
    const CProfiler::OpenRegion region =
        OpenAtSite(*reinterpret_cast<profiler::detail::CallSite*>(site), std::string_view(function, function_length),
                   std::string_view(location, location_length), std::string_view(notes, notes_length), averaged != 0,
                   sample_limit);
    return cprof_region{reinterpret_cast<cprof_table*>(region.table), region.record};
}

void CProfiler::StopAt(const OpenRegion& region)
{
    const std::int64_t stopTicks = profiler::detail::ReadCounter();
    CThreadTable* table = region.table;
    if (table == nullptr)
        return;
    // The region's record is not read before its table is known to be
    // this thread's: another thread's may fold at any time.
    if (table != CRegistry::ThisThreadIfAny()) {
        profiler::detail::TellScopeStoppedElsewhere(*table, region.record);
        return;
    }
    // A scope whose call a Stop of its labels closed may end after its
    // records folded (its thread's end, on a fiber that outlived it, or the
    // end of the fiber that made the table): nothing of it is open then.
    CRecord* record = table->LiveAt(region.record);
    if (record == nullptr)
        return;
    FinishStop(*table, *record, stopTicks);
}

// Timing closes the call and says whether it has a report; live makes it.
// The profiler is needed only for a report.
bool CProfiler::FinishStop(CThreadTable& table, CRecord& record, std::int64_t stopTicks)
{
    CRecord::Closed closed;
    const CThreadCalls::CloseResult result = table.calls.Close(record, stopTicks, closed);
    if (result != CThreadCalls::kReports)
        return result == CThreadCalls::kClosed;
    CProfiler& self = GetInstance();
    if (self.initialised.load(std::memory_order_relaxed) &&
        profiler::detail::ReportsLive(self.outputMode.load(std::memory_order_relaxed)))
        self.ReportProfile(record, closed.callNumber, closed.ticks);
    return true;
}

// Out of line, as it was in a source of its own: a Stop with no report to
// make keeps its short code.
PROFILER_NOINLINE void CProfiler::ReportProfile(const CRecord& record, std::uint64_t callNumber, std::int64_t ticks)
{
    const profiler::detail::LiveTarget target =
        profiler::detail::LiveTargetOf(outputMode.load(std::memory_order_relaxed));
    if (target == profiler::detail::LiveTarget::none)
        return;
    profiler::detail::ReportLive(record, callNumber, ticks, target, console, frequency);
}

double CProfiler::TicksToSeconds(std::int64_t ticks) const
{
    return static_cast<double>(ticks) / static_cast<double>(frequency.load(std::memory_order_relaxed));
}

void CProfiler::Flush()
{
    profiler::detail::FlushLiveReports();
}

void CProfiler::Init(std::string buildInformation, std::int32_t mode)
{
    try {
        CRegistry& registry = CRegistry::Get();
        std::lock_guard<std::mutex> control(registry.controlLock);
        // Reports made in the mode before are written out in it.
        profiler::detail::FlushLiveReports();
        registry.initTable.store(CRegistry::ThisThread(), std::memory_order_relaxed);
        outputMode.store(mode, std::memory_order_relaxed);
        if (profiler::detail::UsesConsole(mode))
            OpenConsole();
        else
            CloseConsole();
        buildInfo = profiler::detail::kBuildInfoPrefix + buildInformation;
        WriteConsoleHeader();
        TellSecondCopy(console);
        frequency.store(profiler::detail::ReadCounterFrequency(), std::memory_order_relaxed);
        initTicks.store(profiler::detail::ReadCounter(), std::memory_order_relaxed);
        initialised.store(true, std::memory_order_release);
    } catch (const std::bad_alloc&) {
        // Out of memory at start-up: the profiler runs on with what it has.
    }
}

// Never a second console: an Init that asks for one while one is open keeps it.
void CProfiler::OpenConsole()
{
    using State = CDebugConsole::State;
    std::string failure;
    {
        std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
        if (console.CurrentState() != State::closed)
            return;
        const bool created = console.Create(kConsoleTitle);
        if (!created)
            failure = profiler::detail::LastErrorText();
        switch (console.CurrentState()) {
        case State::opened:   // perhaps without its output mode: it works
            ownsConsole = true;
            return;
        case State::failed:   // allocated, with no output: it is ours to free
            ownsConsole = true;
            break;
        default:
            if (console.Attach()) {
                ownsConsole = false;   // the program's own console
                return;
            }
            break;
        }
    }
    TellFailure(console, "the debug console could not be opened: " + failure);
}

void CProfiler::CloseConsole()
{
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    if (console.CurrentState() == CDebugConsole::State::closed)
        return;
    if (ownsConsole)
        console.Free();
    else
        console.Detach();
    ownsConsole = false;
}

void CProfiler::WriteConsoleHeader()
{
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    console.Write(buildInfo);
    console.Write({});
    console.Write(kConsoleRule);
    console.Write({});
    console.Write({});
}

bool CProfiler::Shutdown()
{
    // Before the control lock, which the view's snapshots take.
    profiler::detail::EndLiveView(true);
    bool writing = false;   // from here each output tells its own loss
    try {
        CRegistry& registry = CRegistry::Get();
        std::lock_guard<std::mutex> control(registry.controlLock);
        // Read again: a clock calibrated at Init knows its rate better now,
        // and a region timed before any Init still gets its seconds.
        frequency.store(profiler::detail::ReadCounterFrequency(), std::memory_order_relaxed);
        profiler::detail::RunFacts facts =
            RunFactsOf(buildInfo, Frequency(), initTicks.load(std::memory_order_relaxed), TraceBudget(), runLabel);
        // The reading that ends the run, then the one walk of the tables that
        // every output and message reads: a thread that times on changes none.
        std::unique_ptr<profiler::detail::CRunSnapshot> snapshot;
        try {
            snapshot = profiler::detail::TakeRunSnapshotNow(std::move(facts));
        } catch (const std::bad_alloc&) {
            // Told below, once the live reports are out.
        }
        CConsoleTeller teller(console);

        const std::int32_t mode = outputMode.load(std::memory_order_relaxed);
        // Every live report made before, then the log.
        profiler::detail::EndLiveReports(profiler::detail::LiveTargetOf(mode));
        TellSpillFailure(teller);
        TellFrameSetsNotKept(teller);
        if (!profiler::detail::ClaimProcess().first) {
            // Another copy writes this process's files (told at Init).
            if (profiler::detail::UsesConsole(mode))
                CloseConsole();
            return !profiler::detail::WritesLog(mode);
        }
        if (snapshot == nullptr) {
            // No memory to read the run: every file it would have written is named.
            TellRunNotRead(teller, profiler::detail::WritesLog(mode), outputsOn.load(std::memory_order_relaxed));
            if (profiler::detail::UsesConsole(mode))
                CloseConsole();
            return false;
        }
        const profiler::detail::CRun& run = *snapshot;
        writing = true;
        bool whole = true;
        if (profiler::detail::WritesLog(mode))
            whole = profiler::detail::WriteLogFile(run, teller, profiler::detail::kLogFileName);
        // What several outputs read (the summary's rows, the trace's plan,
        // the frames' breakdown) is made once, for all of them.
        std::uint32_t outputs = outputsOn.load(std::memory_order_relaxed);
        const profiler::detail::RunReadings readings = profiler::detail::ReadForOutputs(run, outputs, teller);
        profiler::detail::WriteOutputs(run, readings, outputs, teller);
        TellHotRecords(run, readings, profiler::detail::WritesLog(mode),
                       (outputs >> profiler::detail::OutputIndex("trace") & 1u) != 0);
        TellOpenRecords(run, teller);
        if (profiler::detail::UsesConsole(mode))
            CloseConsole();
        return whole;
    } catch (const std::bad_alloc&) {
        // Memory ran out before any output was tried: each one this process
        // writes is named.
        bool first = true;
        try {
            first = profiler::detail::ClaimProcess().first;
        } catch (const std::bad_alloc&) {
        }
        if (!writing && first) {
            CConsoleTeller teller(console);
            TellRunNotRead(teller, profiler::detail::WritesLog(outputMode.load(std::memory_order_relaxed)),
                           outputsOn.load(std::memory_order_relaxed));
        }
        return false;
    }
}

// The frames file goes with the summary.
void CProfiler::WriteSummary(bool on)
{
    TurnOutput("summary", on);
    TurnOutput("frames", on);
}

void CProfiler::WriteTrace(bool on)
{
    TurnOutput("trace", on);
}

void CProfiler::SetTraceBudget(std::uint64_t bytes)
{
    traceBudget.store(bytes, std::memory_order_relaxed);
}

std::uint64_t CProfiler::TraceBudget() const
{
    return traceBudget.load(std::memory_order_relaxed);
}

void CProfiler::SetRunLabel(std::string_view label)
{
    try {
        std::lock_guard<std::mutex> control(CRegistry::Get().controlLock);
        runLabel.assign(label.substr(0, profiler::detail::kMostRunLabelBytes));
    } catch (const std::bad_alloc&) {
        // The label stays as it was.
    }
}

std::string CProfiler::RunLabel() const
{
    std::lock_guard<std::mutex> control(CRegistry::Get().controlLock);
    return runLabel;
}

void CProfiler::WriteReport(bool on)
{
    TurnOutput("report", on);
}

void CProfiler::WriteCapture(bool on)
{
    TurnOutput("capture", on);
}

void CProfiler::TurnOutput(std::string_view name, bool on)
{
    const std::uint32_t bit = std::uint32_t{1} << profiler::detail::OutputIndex(name);
    if (on)
        outputsOn.fetch_or(bit, std::memory_order_relaxed);
    else
        outputsOn.fetch_and(~bit, std::memory_order_relaxed);
    KeepStartsForOutputs();
}

// Per-call records keep each call's start while any output on needs them;
// the frames file and the live view need them once a frame is marked, for
// what ran in each.
void CProfiler::KeepStartsForOutputs()
{
    const std::uint32_t now = outputsOn.load(std::memory_order_relaxed);
    const std::size_t frames = profiler::detail::OutputIndex("frames");
    const bool marked = framesMarked.load(std::memory_order_relaxed);
    bool keepStarts = marked && liveViewServed.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < profiler::detail::kOutputCount; ++i) {
        keepStarts = keepStarts || ((now >> i & 1u) != 0 && profiler::detail::kOutputs[i].keepsStarts &&
                                    (i != frames || marked));
    }
    profiler::detail::KeepStartTicks(keepStarts);
}

void CProfiler::MarkFrame()
{
    profiler::detail::MarkDefaultFrame();
    if (!framesMarked.load(std::memory_order_relaxed))
        FirstFrameMarked();
}

void CProfiler::MarkFrame(std::string_view name)
{
    profiler::detail::MarkFrameOf(name);
    if (!framesMarked.load(std::memory_order_relaxed))
        FirstFrameMarked();
}

void CProfiler::FirstFrameMarked()
{
    framesMarked.store(true, std::memory_order_relaxed);
    KeepStartsForOutputs();
}

// NaN or an infinity has no ticks to compare a frame with: refused, the
// budget kept, and said once in the run.
void CProfiler::SetFrameBudget(double milliseconds)
{
    if (std::isfinite(milliseconds)) {
        profiler::detail::SetFrameBudgetMilliseconds(milliseconds);
        return;
    }
    static std::atomic<bool> told{false};
    if (told.exchange(true, std::memory_order_relaxed))
        return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "SetFrameBudget takes a finite number of milliseconds, not %g: the frame budget stays %g ms",
                  milliseconds, profiler::detail::FrameBudgetMilliseconds());
    TellFailure(console, text);
}

void CProfiler::NameThread(std::string_view name)
{
    try {
        if (CThreadTable* table = CRegistry::ThisThread())
            table->SetGivenName(name);
        profiler::detail::ThreadNamesChanged();
    } catch (const std::bad_alloc&) {
    }
}

void CProfiler::SetMemoryBudget(std::size_t bytes)
{
    profiler::detail::SetSampleMemoryBudget(bytes);
}

std::size_t CProfiler::MemoryBudget() const
{
    return profiler::detail::SampleMemoryBudget();
}

std::vector<CProfiler::FUNCTION_PROFILE> CProfiler::Profiles() const
{
    const CThreadTable* table = CRegistry::Get().initTable.load(std::memory_order_relaxed);
    if (table == nullptr)
        table = CRegistry::ThisThreadIfAny();
    if (table == nullptr)
        return {};
    std::vector<THREAD_PROFILES> threads = profiler::detail::CopiesOf(*profiler::detail::TakeRunSnapshot(EveryEndedCall(), table));
    return threads.empty() ? std::vector<FUNCTION_PROFILE>{} : std::move(threads.front().profiles);
}

std::vector<CProfiler::THREAD_PROFILES> CProfiler::ThreadProfiles() const
{
    return profiler::detail::CopiesOf(*profiler::detail::TakeRunSnapshot(EveryEndedCall()));
}

std::string CProfiler::ServeLiveView(unsigned short port)
{
    try {
        const profiler::detail::LiveViewStart start =
            profiler::detail::ServeLiveViewOnce(port, [this] { return TakeViewSnapshot(); });
        if (start.told && start.url.empty())
            TellFailure(console, "the live view could not be served at 127.0.0.1:" + std::to_string(port) + ": " +
                                     start.failure);
        else if (start.told) {
            liveViewServed.store(true, std::memory_order_relaxed);
            KeepStartsForOutputs();
            TellLiveView(console, "Code Profiler live view: " + start.url);
        }
        return start.url;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The one place the live view takes the run: the facts as Shutdown makes
// them, and the run's snapshot now, made by one walk of the live tables.
std::string CProfiler::TakeViewSnapshot() const
{
    std::string build;
    std::string label;
    {
        std::lock_guard<std::mutex> control(CRegistry::Get().controlLock);
        build = buildInfo;
        label = runLabel;
    }
    // Before any Init the clock's rate is read here.
    const std::int64_t ticksPerSecond = Frequency() != 0 ? Frequency() : profiler::detail::ReadCounterFrequency();
    const std::unique_ptr<profiler::detail::CRunSnapshot> run = profiler::detail::TakeRunSnapshotNow(
        RunFactsOf(build, ticksPerSecond, initTicks.load(std::memory_order_relaxed), TraceBudget(), label));
    return profiler::detail::LiveSnapshotJson(*run);
}
