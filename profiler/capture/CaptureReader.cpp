/*
 * Turns a capture's bytes back into a CCapturedRun, or into a phrase that says why it cannot.
 * ReadCaptureFile loads the file whole, ReadCapture checks magic and version, and ReadSections
 * walks the sections, with CSections framing each one and CDecoder taking its fields. The first
 * fault is thrown as Fault and caught in ReadCapture, which then empties the run. Ticks and starts
 * are stored as differences, so ReadSections carries running values from section to section and
 * resets them at each record and frame set.
 */
#include "profiler/capture/CaptureReader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "profiler/system/OutputSystem.h"
#include "profiler/capture/CaptureFormat.h"
#include "profiler/capture/Crc32.h"
#include "profiler/capture/VarInt.h"

namespace profiler::detail {

namespace {

// Thrown inside the reader only, to end it at the first fault.
struct Fault {
    // Points to a string literal, so it outlives the throw; ReadCapture copies it into problem.
    const char* what;
};

constexpr const char* kTruncated = "is truncated";

// Reads fields from [at, end): the whole file in version 1, one section's
// fields in version 2, where running out inside them is damage, not a cut.
class CDecoder {
public:
    CDecoder(const unsigned char* at, const unsigned char* end, const char* runsOut = kTruncated)
        : at(at), end(end), runsOut(runsOut)
    {
    }

    [[noreturn]] void RunOut() const { throw Fault{runsOut}; }

    std::size_t Left() const { return static_cast<std::size_t>(end - at); }
    bool AtEnd() const { return at == end; }

    unsigned Byte()
    {
        if (at == end)
            RunOut();
        return *at++;
    }
    // GetVarUnsigned gives null both for a number cut off by the end and for one too long. As at
    // moves only on success, EndsInsideNumber can then look at the same bytes to tell the two
    // apart.
    std::uint64_t Unsigned()
    {
        std::uint64_t value = 0;
        const unsigned char* next = GetVarUnsigned(at, end, value);
        if (next == nullptr) {
            if (EndsInsideNumber())
                RunOut();
            throw Fault{"is damaged: a number is too long"};
        }
        at = next;
        return value;
    }
    // Zigzag keeps small values of either sign short: 0, 1, 2, 3 stand for 0, -1, 1, -2.
    std::int64_t Signed() { return UnZigZag(Unsigned()); }
    // The limit itself is allowed. Checking before the caller's cast keeps 2^32 from becoming 0 in
    // a 32-bit field.
    std::uint64_t Unsigned(std::uint64_t limit, const char* what)
    {
        const std::uint64_t value = Unsigned();
        if (value > limit)
            throw Fault{what};
        return value;
    }
    bool Flag()
    {
        const unsigned value = Byte();
        if (value > 1)
            throw Fault{"is damaged: a yes-or-no field holds another value"};
        return value == 1;
    }
    double Double()
    {
        if (Left() < 8)
            RunOut();
        // Eight bytes, lowest first, joined by shifts, so the machine's byte order does not
        // matter.
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(at[i]) << (8 * i);
        at += 8;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string Text()
    {
        const std::uint64_t size = Unsigned();
        // Compared before anything is allocated, so a damaged size ends the read instead of asking
        // for that much memory.
        if (size > Left())
            RunOut();
        std::string text(reinterpret_cast<const char*>(at), static_cast<std::size_t>(size));
        at += size;
        return text;
    }

    // Public because CSections moves the file's position over a whole sealed section itself.
    const unsigned char* at;
    const unsigned char* end;

private:
    const char* runsOut;

    // Whether the bytes end inside the number at `at`.
    bool EndsInsideNumber() const
    {
        // A byte with its high bit clear ends a number. If the bytes left are 0x80 0x80, both ask
        // for more and the number is cut; 0x80 0x01 is complete. A byte beyond kMaxVarIntBytes
        // means too long, not cut.
        for (const unsigned char* byte = at; byte != end; ++byte) {
            if ((*byte & 0x80) == 0 || byte - at >= static_cast<std::ptrdiff_t>(kMaxVarIntBytes))
                return false;
        }
        return true;
    }
};

// Callers have already held the value to a count of things in memory, so a 32-bit size_t loses
// nothing.
std::size_t Index(std::uint64_t value)
{
    return static_cast<std::size_t>(value);
}

void ReadRunFacts(CDecoder& in, unsigned version, RunFacts& facts)
{
    facts.buildInfo = in.Text();
    facts.clock = in.Text();
    facts.frequency = in.Signed();
    facts.initTicks = in.Signed();
    facts.endTicks = in.Signed();
    facts.processId = static_cast<std::uint32_t>(in.Unsigned(UINT32_MAX, "is damaged: a process id is out of range"));
    facts.date = in.Text();
    // An older capture lacks these fields: reading them would run past a sealed section or, in
    // version 1, eat into the next one.
    if (version >= kCaptureFirstSettingsVersion) {
        facts.traceBudget = in.Unsigned();
        facts.runLabel = in.Text();
        facts.runId = in.Text();
        const bool hex = facts.runId.find_first_not_of("0123456789abcdef") == std::string::npos;
        // Empty is accepted, since RunIdentity gives that when the random source fails.
        if (!facts.runId.empty() && (facts.runId.size() != kRunIdDigits || !hex))
            throw Fault{"is damaged: its run identity is not 32 hexadecimal digits"};
    }
}

void ReadThread(CDecoder& in, CCapturedRun& run)
{
    ThreadFacts thread;
    thread.id = static_cast<std::uint32_t>(in.Unsigned(UINT32_MAX, "is damaged: a thread id is out of range"));
    thread.name = in.Text();
    thread.title = in.Text();
    thread.initThread = in.Flag();
    run.threads.push_back(std::move(thread));
}

// Adds a record under the latest thread. Its slots set the room that ReadSamples checks against,
// so they are checked here: with 10 calls counted and 1 open, a per-call record may have 11 slots
// but not 12.
void ReadRecord(CDecoder& in, CCapturedRun& run)
{
    if (run.threads.empty())
        throw Fault{"is damaged: a record comes before any thread"};
    CapturedRecord record;
    RecordFacts& facts = record.facts;
    // The field is the thread's index and must name the last thread read: after three threads only
    // 2 passes.
    if (in.Unsigned() != run.threads.size() - 1)
        throw Fault{"is damaged: a record is not under its thread"};
    facts.thread = run.threads.size() - 1;
    facts.function = in.Text();
    facts.location = in.Text();
    facts.notes = in.Text();
    const unsigned flags = in.Byte();
    if ((flags & ~kRecordAveraged) != 0)
        throw Fault{"is damaged: a record has flags this version does not know"};
    facts.averaged = (flags & kRecordAveraged) != 0;
    facts.callCount = in.Unsigned();
    facts.sampleLimit = static_cast<std::uint32_t>(in.Unsigned(UINT32_MAX, "is damaged: a sample limit is out of range"));
    facts.slots = in.Unsigned();
    facts.lastTicks = in.Signed();
    facts.totalTicks = in.Signed();
    facts.sampleCount = in.Unsigned();
    facts.minTicks = in.Signed();
    facts.maxTicks = in.Signed();
    facts.markStart = in.Signed();
    facts.markTicks = in.Signed();
    facts.sumSquares = in.Double();
    facts.openCalls = in.Unsigned();
    facts.coveredTicks = in.Signed();
    facts.selfTicks = in.Signed();
    facts.accountedCalls = in.Unsigned();
    // A per-call record keeps a slot for each call it counted and each call
    // still open; an averaged record keeps one, whatever it counted.
    if (!facts.averaged && facts.slots > facts.callCount && facts.slots - facts.callCount > facts.openCalls)
        throw Fault{"is damaged: a record keeps more calls than it counted"};
    run.records.push_back(std::move(record));
}

// Appends one stretch of consecutive calls to the latest record. The three references belong to
// the record, not the section: they go on from its previous samples section, and nextCall is the
// first call number not yet passed.
void ReadSamples(CDecoder& in, CCapturedRun& run, std::uint64_t& nextCall, std::int64_t& previousTicks,
                 std::int64_t& previousEnd)
{
    if (run.records.empty() || run.records.back().facts.averaged)
        throw Fault{"is damaged: samples follow no per-call record"};
    CapturedRecord& record = run.records.back();
    const std::uint64_t gap = in.Unsigned();
    const std::uint64_t count = in.Unsigned();
    const bool starts = in.Flag();
    // The upper limit also keeps the multiplication below from overflowing.
    if (count == 0 || count > kMaxSamplesPerSection)
        throw Fault{"is damaged: a samples section holds no call or too many"};
    // Every sample takes a byte at least, two with its start.
    if (count * (starts ? 2 : 1) > in.Left())
        in.RunOut();
    // Subtractions instead of a sum, which a huge gap could wrap. nextCall never exceeds slots,
    // because this check held for the section before. With 100 slots, nextCall 60 and gap 10, at
    // most 30 samples fit.
    if (gap > record.facts.slots - nextCall || count > record.facts.slots - nextCall - gap)
        throw Fault{"is damaged: a record holds more samples than calls"};
    // The gap is calls without a kept sample. With nextCall 100, gap 20 and count 50, the samples
    // are calls 120 to 169 and nextCall becomes 170.
    const std::uint64_t firstCall = nextCall + gap;

    const std::size_t offset = record.ticks.size();
    record.ticks.resize(offset + static_cast<std::size_t>(count));
    // Once one section has starts, the array stays parallel to ticks. Entries of sections without
    // starts are only padding, which the block's starts flag tells.
    if (starts || !record.starts.empty())
        record.starts.resize(offset + static_cast<std::size_t>(count));
    std::int64_t* ticks = record.ticks.data() + offset;
    for (std::size_t i = 0; i < count; ++i) {
        // Each value is the change from the sample before: ticks 500, 510, 490 are stored as 500,
        // 10, -20. The sum is unsigned because signed overflow from damaged input would be
        // undefined.
        previousTicks = static_cast<std::int64_t>(static_cast<std::uint64_t>(previousTicks) +
                                                  static_cast<std::uint64_t>(in.Signed()));
        ticks[i] = previousTicks;
        if (starts) {
            // Counted from the end of the previous call that had a start, or from initTicks at
            // first. After an end at 1000, a field of 30 gives a start of 1030, and 200 ticks move
            // the end to 1230.
            const std::int64_t start = static_cast<std::int64_t>(static_cast<std::uint64_t>(previousEnd) +
                                                                 static_cast<std::uint64_t>(in.Signed()));
            record.starts[offset + i] = start;
            previousEnd = static_cast<std::int64_t>(static_cast<std::uint64_t>(start) +
                                                    static_cast<std::uint64_t>(previousTicks));
        }
    }
    CapturedRecord::Block* last = record.blocks.empty() ? nullptr : &record.blocks.back();
    // A stretch that goes on where the last block stopped lengthens it, so a long run of calls
    // split over several sections becomes one block. A gap or a change in starts opens a new
    // block.
    if (last != nullptr && last->starts == starts && last->firstCall + last->count == firstCall)
        last->count += static_cast<std::size_t>(count);
    else
        record.blocks.push_back(CapturedRecord::Block{firstCall, offset, static_cast<std::size_t>(count), starts});
    nextCall = firstCall + count;
}

// Reads one thread's tree. A node may name only an earlier node as its caller, so the links cannot
// form a cycle and one forward pass meets callers first.
void ReadCallTree(CDecoder& in, CCapturedRun& run)
{
    CallTree tree;
    const std::uint64_t thread = in.Unsigned();
    if (thread >= run.threads.size())
        throw Fault{"is damaged: a call tree names no thread of the run"};
    tree.thread = Index(thread);
    tree.cutAtDepth = static_cast<std::uint32_t>(in.Unsigned(UINT32_MAX, "is damaged: a depth is out of range"));
    const std::uint64_t count = in.Unsigned();
    // Six fields of a byte at least each.
    if (count > in.Left() / 6)
        in.RunOut();
    // The count was held to a sixth of the bytes left, which bounds this reservation.
    tree.nodes.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        CallTreeNode node;
        const std::uint64_t record = in.Unsigned();
        if (record >= run.records.size())
            throw Fault{"is damaged: a call tree names no record of the run"};
        node.record = Index(record);
        const std::uint64_t parent = in.Unsigned();
        // The field is the caller's index plus one, with 0 for none. Node 3 may hold 0 to 3, where
        // 3 names node 2.
        if (parent > i)
            throw Fault{"is damaged: a call tree node's caller does not come before it"};
        node.parent = parent == 0 ? CallTreeNode::kNoParent : Index(parent - 1);
        node.calls = in.Unsigned();
        node.totalTicks = in.Signed();
        node.selfTicks = in.Signed();
        node.depth = static_cast<std::uint32_t>(in.Unsigned(UINT32_MAX, "is damaged: a depth is out of range"));
        tree.nodes.push_back(node);
    }
    run.trees.push_back(std::move(tree));
}

// Opens a set with no frames yet. framesToCome counts down through the frames sections after it,
// and ReadSections lets no other section follow until it is 0.
void ReadFrameSet(CDecoder& in, CCapturedRun& run, std::uint64_t& framesToCome)
{
    FrameSet set;
    set.name = in.Text();
    set.budgetTicks = in.Signed();
    // Allocated as the frames come, each section checked against its bytes.
    framesToCome = in.Unsigned();
    set.lostFrames = in.Unsigned();
    run.frameSets.push_back(std::move(set));
}

// Decodes like ReadSamples, but every frame has a start and there are no gaps, so ticks and starts
// grow together and no blocks are needed.
void ReadFrames(CDecoder& in, CCapturedRun& run, std::uint64_t& framesToCome, std::int64_t& previousTicks,
                std::int64_t& previousEnd)
{
    if (run.frameSets.empty())
        throw Fault{"is damaged: frames follow no frame set"};
    FrameSet& set = run.frameSets.back();
    const std::uint64_t count = in.Unsigned();
    if (count == 0 || count > kMaxFramesPerSection)
        throw Fault{"is damaged: a frames section holds no frame or too many"};
    // Every frame takes two bytes at least: its ticks and its start.
    if (count * 2 > in.Left())
        in.RunOut();
    if (count > framesToCome)
        throw Fault{"is damaged: a frame set holds more frames than it counts"};
    // The check above keeps this unsigned count from wrapping.
    framesToCome -= count;
    const std::size_t offset = set.ticks.size();
    set.ticks.resize(offset + static_cast<std::size_t>(count));
    set.starts.resize(offset + static_cast<std::size_t>(count));
    for (std::size_t i = offset; i < set.ticks.size(); ++i) {
        previousTicks = static_cast<std::int64_t>(static_cast<std::uint64_t>(previousTicks) +
                                                  static_cast<std::uint64_t>(in.Signed()));
        set.ticks[i] = previousTicks;
        // A frame that begins where the last one ended stores 0: after a start at 1000 and 16
        // ticks, a field of 0 gives 1016.
        set.starts[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(previousEnd) +
                                                  static_cast<std::uint64_t>(in.Signed()));
        previousEnd = static_cast<std::int64_t>(static_cast<std::uint64_t>(set.starts[i]) +
                                                static_cast<std::uint64_t>(previousTicks));
    }
}

// The file's sections one by one: each one's tag and a decoder of its
// fields. Sealed (from version 2 on), a section's length and CRC are checked before
// any of its fields is read, and its fields must fill it exactly.
class CSections {
public:
    // The null range is a placeholder until a sealed Next sets the first section.
    CSections(CDecoder& file, bool sealed) : file(file), sealed(sealed), section(nullptr, nullptr) {}

    // Returns the section's tag. Sealed, the layout is tag, length, fields, then the CRC with its
    // lowest byte first, and the file moves past all of it at once. Unsealed, the file stays at
    // the first field.
    unsigned Next()
    {
        const unsigned char* const start = file.at;
        const unsigned tag = file.Byte();
        if (!sealed)
            return tag;
        const std::uint64_t size = file.Unsigned();
        // Two tests, because adding the checksum's size to a huge length could wrap. With 100
        // bytes left, a length of 96 passes and 97 does not.
        if (size > file.Left() || file.Left() - size < kSectionChecksumBytes)
            file.RunOut();
        const unsigned char* const fieldsEnd = file.at + size;
        std::uint32_t stored = 0;
        for (std::size_t i = 0; i < kSectionChecksumBytes; ++i)
            stored |= static_cast<std::uint32_t>(fieldsEnd[i]) << (8 * i);
        // The sum runs from the tag, so a damaged tag or length is covered as well as the fields.
        if (Crc32(start, static_cast<std::size_t>(fieldsEnd - start)) != stored)
            throw Fault{"is damaged: a section's checksum does not match its bytes"};
        section = CDecoder(file.at, fieldsEnd, "is damaged: a section ends inside its fields");
        file.at = fieldsEnd + kSectionChecksumBytes;
        return tag;
    }
    // The following Next replaces the sealed range, so finish a section's fields first. Unsealed,
    // this is the file itself, and a reader that took too few or too many bytes would make Next
    // read a wrong tag.
    CDecoder& Fields() { return sealed ? section : file; }
    void EndOfFields()
    {
        if (sealed && !section.AtEnd())
            throw Fault{"is damaged: a section holds bytes after its fields"};
    }

private:
    CDecoder& file;
    const bool sealed;
    CDecoder section;
};

// Holds the sections to their order: the run's facts, threads with their records and samples, call
// trees, frame sets, the end. That order lets an index be checked as soon as it is read.
void ReadSections(CDecoder& file, unsigned version, CCapturedRun& run)
{
    const bool withFrameSets = version >= kCaptureFirstFrameSetsVersion;
    CSections sections(file, version >= kCaptureFirstSealedVersion);
    // The facts must be known first: initTicks is the base for the first start of each record and
    // frame set.
    if (sections.Next() != kRunSection)
        throw Fault{"is damaged: the run's facts do not come first"};
    ReadRunFacts(sections.Fields(), version, run.facts);
    sections.EndOfFields();
    // Kept outside the loop because one record's samples or one set's frames may fill several
    // sections. Samples and frames can share the previous values, since each record and each set
    // resets them and no samples may follow a frame set.
    std::uint64_t nextCall = 0;
    std::int64_t previousTicks = 0;
    std::int64_t previousEnd = 0;
    std::uint64_t framesToCome = 0;   // of the latest frame set
    for (;;) {
        const unsigned tag = sections.Next();
        CDecoder& in = sections.Fields();
        // Frame sets come last, each with all the frames it counts.
        if (!run.frameSets.empty() && tag != kFramesSection) {
            // Any tag but frames closes the latest set, so its count must be used up here. A set
            // that counts 0 frames may be closed at once.
            if (framesToCome != 0)
                throw Fault{"is damaged: a frame set holds fewer frames than it counts"};
            if (tag != kFrameSetSection && tag != kEndSection)
                throw Fault{"is damaged: a thread, record or call tree comes after the frame sets"};
        }
        // Without this test the switch would accept frame sections in a version that does not have
        // them.
        if (!withFrameSets && (tag == kFrameSetSection || tag == kFramesSection))
            throw Fault{"is damaged: a section of an unknown kind"};
        switch (tag) {
        case kThreadSection:
            // Tree nodes were checked against the lists as they stood, so threads, records and
            // samples must all be in before the first tree.
            if (!run.trees.empty())
                throw Fault{"is damaged: a thread comes after the call trees"};
            ReadThread(in, run);
            break;
        case kRecordSection:
            if (!run.trees.empty())
                throw Fault{"is damaged: a record comes after the call trees"};
            ReadRecord(in, run);
            // A new record starts its call numbers and differences afresh; otherwise its first
            // sample would be counted from the last record's.
            nextCall = 0;
            previousTicks = 0;
            previousEnd = run.facts.initTicks;
            break;
        case kSamplesSection:
            if (!run.trees.empty())
                throw Fault{"is damaged: samples come after the call trees"};
            ReadSamples(in, run, nextCall, previousTicks, previousEnd);
            break;
        case kCallTreeSection:
            ReadCallTree(in, run);
            break;
        case kFrameSetSection:
            ReadFrameSet(in, run, framesToCome);
            previousTicks = 0;
            previousEnd = run.facts.initTicks;
            break;
        case kFramesSection:
            ReadFrames(in, run, framesToCome, previousTicks, previousEnd);
            break;
        case kEndSection: {
            // A section's checksum vouches only for that section. These counts show when whole
            // threads, records or frame sets are gone.
            const std::uint64_t threads = in.Unsigned();
            const std::uint64_t records = in.Unsigned();
            if (threads != run.threads.size() || records != run.records.size())
                throw Fault{"is damaged: its counts of threads and records do not match what it holds"};
            if (withFrameSets && in.Unsigned() != run.frameSets.size())
                throw Fault{"is damaged: its count of frame sets does not match what it holds"};
            // Called here because the return skips the call after the switch.
            sections.EndOfFields();
            if (!file.AtEnd())
                throw Fault{"is damaged: bytes follow its end"};
            return;
        }
        default:
            throw Fault{"is damaged: a section of an unknown kind"};
        }
        sections.EndOfFields();
    }
}

}  // namespace

bool ReadCapture(const unsigned char* bytes, std::size_t size, CCapturedRun& run, std::string& problem)
{
    // The readers only append, so whatever an earlier read left in run must go first.
    run = CCapturedRun();
    if (size < sizeof kCaptureMagic || std::memcmp(bytes, kCaptureMagic, sizeof kCaptureMagic) != 0) {
        problem = "is not a capture file";
        return false;
    }
    // With 8 or 9 bytes the magic is whole but the version is not.
    if (size < kCaptureHeaderBytes) {
        problem = kTruncated;
        return false;
    }
    // Lowest byte first: bytes 4 and 0 give version 4.
    const unsigned version = bytes[8] | static_cast<unsigned>(bytes[9]) << 8;
    if (version > kCaptureVersion) {
        problem = "is of a newer capture format (version " + std::to_string(version) + "; this program reads up to " +
                  std::to_string(kCaptureVersion) + ")";
        return false;
    }
    if (version == 0) {
        problem = "is damaged: its format version is 0";
        return false;
    }
    try {
        CDecoder in(bytes + kCaptureHeaderBytes, bytes + size);
        ReadSections(in, version, run);
        return true;
    } catch (const Fault& fault) {
        problem = fault.what;
    } catch (const std::bad_alloc&) {
        problem = "is too large to read in this memory";
    }
    run = CCapturedRun();
    return false;
}

// Loads all the bytes before decoding, as the decoder works on one contiguous range. On failure
// problem holds the reason, from the system's error text or from ReadCapture.
bool ReadCaptureFile(const std::string& path, CCapturedRun& run, std::string& problem)
{
    std::uint32_t error = 0;
    bool missing = false;
    void* const file = OpenInputFile(path.c_str(), error, missing);
    if (file == nullptr) {
        problem = missing ? "does not exist" : "cannot be opened: " + ErrorText(error);
        return false;
    }
    std::vector<unsigned char> bytes;
    try {
        constexpr std::size_t kPiece = 1 << 20;
        for (;;) {
            // Each round grows the buffer by 1 MiB, reads into the new tail and trims it to what
            // arrived, so a short read leaves no unread bytes between pieces.
            const std::size_t used = bytes.size();
            bytes.resize(used + kPiece);
            const std::size_t got =
                ReadInputFile(file, reinterpret_cast<char*>(bytes.data() + used), kPiece, error);
            bytes.resize(used + got);
            // Zero ends the loop both at the file's end and on a failed read; error, tested after
            // the close, tells them apart.
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        // This path returns before the common close below, so it must close the file itself.
        CloseInputFile(file);
        problem = "is too large to read in this memory";
        return false;
    }
    CloseInputFile(file);
    if (error != 0) {
        problem = "cannot be read: " + ErrorText(error);
        return false;
    }
    return ReadCapture(bytes.data(), bytes.size(), run, problem);
}

}  // namespace profiler::detail
