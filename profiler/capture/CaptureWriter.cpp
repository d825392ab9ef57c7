/*
 * Turns a run into the capture's byte stream: magic, version, then tagged sections, each with its
 * length before its fields and a CRC after them. WriteCapture sends everything through one
 * CEncoder: the run's facts, then the threads and records that Walk hands to CCaptureVisitor, then
 * call trees, frame sets and an end section with counts. Sample and frame times go out as
 * differences from the entry before, which keeps the varints short. Once the sink fails, the
 * encoder drops its bytes and the loops over samples and frames stop early.
 */
#include "profiler/capture/CaptureWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "profiler/capture/CaptureFormat.h"
#include "profiler/capture/Crc32.h"
#include "profiler/capture/VarInt.h"

namespace profiler::detail {

namespace {

// Gathers bytes and hands them to the sink in large pieces. Each section is
// built whole in the buffer (which grows for a section larger than it), so
// that its length goes before it and its CRC after it.
class CEncoder {
public:
    explicit CEncoder(CByteSink& sink) : sink(sink), buffer(kBufferSize + kSlack) {}

    bool Failed() const { return sink.Failed(); }

    // Room for size bytes (at most kSlack) at the buffer's end.
    unsigned char* Room()
    {
        // On return at least kSlack bytes are free past used. Outside a section a flush makes the
        // room; inside one the bytes must stay, since the length is still to be filled in and the
        // CRC computed, so the buffer doubles. Either way a pointer from an earlier call is stale.
        if (used > kBufferSize) {
            if (sectionStart == kNoSection)
                Flush();
            else if (used > buffer.size() - kSlack)
                buffer.resize(buffer.size() * 2);
        }
        return buffer.data() + used;
    }
    void Commit(unsigned char* end) { used = static_cast<std::size_t>(end - buffer.data()); }

    void BeginSection(CaptureTag tag)
    {
        Byte(tag);
        // Taken after the tag is in, since Byte may flush and restart the buffer at 0. From here
        // on nothing is flushed until EndSection clears it.
        sectionStart = used - 1;
        // Room for the length as three bytes (sections of up to 2 MiB, a
        // samples section's most); EndSection moves the fields if it needs
        // another number.
        Commit(Room() + kLengthRoom);
    }
    void EndSection()
    {
        const std::size_t fields = sectionStart + 1 + kLengthRoom;
        const std::size_t size = used - fields;
        unsigned char length[kMaxVarIntBytes];
        const std::size_t lengthBytes = static_cast<std::size_t>(PutVarUnsigned(length, size) - length);
        // A length of four bytes or more pushes the fields up. The buffer grows before the pointer
        // below is taken, as resizing may move the storage.
        if (lengthBytes > kLengthRoom && buffer.size() < used + lengthBytes - kLengthRoom + kSlack)
            buffer.resize(used + lengthBytes - kLengthRoom + kSlack);
        unsigned char* const at = buffer.data() + sectionStart + 1;
        // Fields of 200 bytes need two length bytes, so they slide down by one; fields of 2097152
        // bytes need four and slide up by one. Source and target overlap, hence memmove.
        if (lengthBytes != kLengthRoom)
            std::memmove(at + lengthBytes, at + kLengthRoom, size);
        std::memcpy(at, length, lengthBytes);
        used = sectionStart + 1 + lengthBytes + size;
        // Covers tag, length and fields, so it has to wait until the length is final.
        const std::uint32_t crc = Crc32(buffer.data() + sectionStart, used - sectionStart);
        // Cleared before Room, which may then flush the whole section; the CRC is already computed
        // and can go out in a later piece.
        sectionStart = kNoSection;
        unsigned char* out = Room();
        for (std::size_t i = 0; i < kSectionChecksumBytes; ++i)
            *out++ = static_cast<unsigned char>(crc >> (8 * i));
        Commit(out);
    }

    void Byte(unsigned value)
    {
        unsigned char* at = Room();
        *at++ = static_cast<unsigned char>(value);
        Commit(at);
    }
    void Unsigned(std::uint64_t value) { Commit(PutVarUnsigned(Room(), value)); }
    void Signed(std::int64_t value) { Commit(PutVarSigned(Room(), value)); }
    void Double(double value)
    {
        // The bit pattern goes out low byte first, exact and the same on any byte order: 1.0 is
        // six zero bytes, then F0 3F.
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        unsigned char* at = Room();
        for (int i = 0; i < 8; ++i)
            *at++ = static_cast<unsigned char>(bits >> (8 * i));
        Commit(at);
    }
    void Text(const std::string& text)
    {
        Unsigned(text.size());
        Raw(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    // Outside a section straight to the sink; inside one into the buffer.
    void Raw(const unsigned char* bytes, std::size_t size)
    {
        if (sectionStart != kNoSection) {
            // Leaves kSlack free after the copy, as Room promises, and at least doubles, so that a
            // row of texts does not move the buffer each time.
            if (buffer.size() < used + size + kSlack)
                buffer.resize(std::max(buffer.size() * 2, used + size + kSlack));
            if (size != 0)
                std::memcpy(buffer.data() + used, bytes, size);
            used += size;
            return;
        }
        Flush();
        if (size != 0 && !sink.Failed())
            sink.Write(bytes, size);
    }
    // Called only with no section open, as sectionStart would otherwise point at bytes already
    // gone. used falls to 0 even when the sink has failed, so the buffer does not fill up while
    // the remaining calls run out.
    void Flush()
    {
        if (used != 0 && !sink.Failed())
            sink.Write(buffer.data(), used);
        used = 0;
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;
    // Enough for one section's fixed fields, or two varints of a sample.
    static constexpr std::size_t kSlack = 32 * kMaxVarIntBytes;
    static constexpr std::size_t kLengthRoom = 3;
    // Not 0, which is a real position: a section opened right after a flush starts there.
    static constexpr std::size_t kNoSection = SIZE_MAX;

    CByteSink& sink;
    std::vector<unsigned char> buffer;
    std::size_t used = 0;
    std::size_t sectionStart = kNoSection;   // where the open section's tag is
};

// Wrapping arithmetic: defined whatever the ticks are, and undone exactly by
// the reader's wrapping sums.
std::int64_t WrappingDifference(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::int64_t WrappingSum(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Turns the walk's callbacks into sections and counts them for the end section. The difference
// state at the bottom lasts across all spans of one record and is reset by Record.
class CCaptureVisitor final : public CRunVisitor {
public:
    CCaptureVisitor(CEncoder& out, std::int64_t initTicks) : out(out), initTicks(initTicks) {}

    std::uint64_t threads = 0;
    std::uint64_t records = 0;

    bool Done() const override { return out.Failed(); }

    void Thread(const ThreadFacts& thread) override
    {
        out.BeginSection(kThreadSection);
        out.Unsigned(thread.id);
        out.Text(thread.name);
        out.Text(thread.title);
        out.Byte(thread.initThread ? 1 : 0);
        out.EndSection();
        ++threads;
    }

    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource& samples) override
    {
        out.BeginSection(kRecordSection);
        out.Unsigned(record.thread);
        out.Text(record.function);
        out.Text(record.location);
        out.Text(record.notes);
        out.Byte(record.averaged ? kRecordAveraged : 0);
        out.Unsigned(record.callCount);
        out.Unsigned(record.sampleLimit);
        out.Unsigned(record.slots);
        out.Signed(record.averaged ? record.lastTicks : 0);   // per-call: nothing, as the format says
        out.Signed(record.totalTicks);
        out.Unsigned(record.sampleCount);
        out.Signed(record.minTicks);
        out.Signed(record.maxTicks);
        out.Signed(record.markStart);
        out.Signed(record.markTicks);
        out.Double(record.sumSquares);
        out.Unsigned(record.openCalls);
        out.Signed(record.coveredTicks);
        out.Signed(record.selfTicks);
        out.Unsigned(record.accountedCalls);
        out.EndSection();
        ++records;
        if (record.averaged)
            return;
        // Each per-call record starts its differences anew, ticks against 0 and the first start
        // against initTicks, so its samples can be decoded without another record's.
        nextCall = 0;
        previousTicks = 0;
        previousEnd = initTicks;
        samples.ForEach([this](const SampleSpan& span) { Span(span); });
    }

private:
    void Span(const SampleSpan& span)
    {
        for (std::size_t done = 0; done < span.count && !out.Failed();) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(span.count - done, kMaxSamplesPerSection));
            // A null starts is passed on as null, never offset. The difference state carries over
            // the cut, so the pieces continue one another.
            Section(span.firstCall + done, span.ticks + done, span.starts != nullptr ? span.starts + done : nullptr,
                    count);
            done += count;
        }
    }

    void Section(std::uint64_t firstCall, const std::int64_t* ticks, const std::int64_t* starts, std::size_t count)
    {
        out.BeginSection(kSamplesSection);
        // The number of calls skipped since the last one written: after calls 0 to 99, a span
        // starting at 150 writes 50. The subtraction is unsigned, so spans have to come in rising
        // call order.
        out.Unsigned(firstCall - nextCall);
        out.Unsigned(count);
        out.Byte(starts != nullptr ? 1 : 0);
        for (std::size_t i = 0; i < count; ++i) {
            unsigned char* at = out.Room();
            at = PutVarSigned(at, WrappingDifference(ticks[i], previousTicks));
            previousTicks = ticks[i];
            // With initTicks 990, calls starting at 1000 and 1105 that take 100 and 103 write 100,
            // 10, then 3, 5: the second starts 5 past the first one's end at 1100. Without starts,
            // previousEnd stays at the last call that had one.
            if (starts != nullptr) {
                at = PutVarSigned(at, WrappingDifference(starts[i], previousEnd));
                previousEnd = WrappingSum(starts[i], ticks[i]);
            }
            out.Commit(at);
        }
        out.EndSection();
        nextCall = firstCall + count;
    }

    CEncoder& out;
    const std::int64_t initTicks;
    std::uint64_t nextCall = 0;
    std::int64_t previousTicks = 0;
    std::int64_t previousEnd = 0;
};

// A frame set's facts, then its frames a section of at most
// kMaxFramesPerSection at a time: each frame's ticks against the frame
// before's, its start against that frame's end (0 where marks follow each
// other, as they do in one set).
void WriteFrameSet(CEncoder& out, const FrameSet& set, std::int64_t initTicks)
{
    // The shorter vector decides, so neither is read past its end and the count written matches
    // the frames that follow.
    const std::size_t frames = std::min(set.starts.size(), set.ticks.size());
    out.BeginSection(kFrameSetSection);
    out.Text(set.name);
    out.Signed(set.budgetTicks);
    out.Unsigned(frames);
    out.Unsigned(set.lostFrames);
    out.EndSection();
    std::int64_t previousTicks = 0;
    std::int64_t previousEnd = initTicks;
    for (std::size_t done = 0; done < frames && !out.Failed();) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, kMaxFramesPerSection));
        out.BeginSection(kFramesSection);
        out.Unsigned(count);
        for (std::size_t i = done; i < done + count; ++i) {
            unsigned char* at = out.Room();
            at = PutVarSigned(at, WrappingDifference(set.ticks[i], previousTicks));
            at = PutVarSigned(at, WrappingDifference(set.starts[i], previousEnd));
            out.Commit(at);
            previousTicks = set.ticks[i];
            previousEnd = WrappingSum(set.starts[i], set.ticks[i]);
        }
        out.EndSection();
        done += count;
    }
}

}  // namespace

void WriteCapture(const CRun& run, CByteSink& sink)
{
    CEncoder out(sink);
    out.Raw(kCaptureMagic, sizeof kCaptureMagic);
    const unsigned char version[2] = {static_cast<unsigned char>(kCaptureVersion & 0xFF),
                                      static_cast<unsigned char>(kCaptureVersion >> 8)};
    out.Raw(version, sizeof version);

    const RunFacts& facts = run.Facts();
    out.BeginSection(kRunSection);
    out.Text(facts.buildInfo);
    out.Text(facts.clock);
    out.Signed(facts.frequency);
    out.Signed(facts.initTicks);
    out.Signed(facts.endTicks);
    out.Unsigned(facts.processId);
    out.Text(facts.date);
    out.Unsigned(facts.traceBudget);
    out.Text(facts.runLabel);
    out.Text(facts.runId);
    out.EndSection();

    CCaptureVisitor visitor(out, facts.initTicks);
    run.Walk(visitor);

    for (const CallTree& tree : run.CallTrees()) {
        // One section holds a whole tree, however many nodes it has, so here the buffer may
        // outgrow its first size.
        out.BeginSection(kCallTreeSection);
        out.Unsigned(tree.thread);
        out.Unsigned(tree.cutAtDepth);
        out.Unsigned(tree.nodes.size());
        for (const CallTreeNode& node : tree.nodes) {
            out.Unsigned(node.record);
            // Shifted by one so that 0 can mean no parent: parent 0 goes out as 1, parent 6 as 7.
            out.Unsigned(node.parent == CallTreeNode::kNoParent ? 0 : node.parent + 1);
            out.Unsigned(node.calls);
            out.Signed(node.totalTicks);
            out.Signed(node.selfTicks);
            out.Unsigned(node.depth);
        }
        out.EndSection();
    }

    const std::vector<FrameSet>& frameSets = run.FrameSets();
    for (const FrameSet& set : frameSets)
        WriteFrameSet(out, set, facts.initTicks);

    out.BeginSection(kEndSection);
    out.Unsigned(visitor.threads);
    out.Unsigned(visitor.records);
    out.Unsigned(frameSets.size());
    out.EndSection();
    // Finished sections wait in the buffer until it passes kBufferSize, so without this the end of
    // the capture would never reach the sink.
    out.Flush();
}

}  // namespace profiler::detail
