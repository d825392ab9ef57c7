#ifndef PROFILER_RECORD_REF_H
#define PROFILER_RECORD_REF_H

// Internal to the profiler: a table's hold on one of its records, which
// readers read through: a live record (Record.h), or the folded form an
// ended thread's record takes (EndedRecord.h). One word, its lowest bit
// telling the two apart.

#include <cstdint>
#include <string_view>

#include "profiler/timing/EndedRecord.h"
#include "profiler/timing/Record.h"

namespace profiler::detail {

class CRecordRef {
public:
    CRecordRef() = default;
    explicit CRecordRef(CRecord* live) : bits(reinterpret_cast<std::uintptr_t>(live)) {}
    explicit CRecordRef(CEndedRecord* ended) : bits(reinterpret_cast<std::uintptr_t>(ended) | kEnded) {}

    // The live record, or null.
    CRecord* Live() const { return (bits & kEnded) == 0 ? reinterpret_cast<CRecord*>(bits) : nullptr; }
    // The folded record, or null.
    CEndedRecord* Ended() const
    {
        return (bits & kEnded) != 0 ? reinterpret_cast<CEndedRecord*>(bits & ~kEnded) : nullptr;
    }
    // What names the record among its thread's, in a reader's copy of the call tree.
    const void* Key() const { return reinterpret_cast<const void*>(bits & ~kEnded); }

    std::string_view Function() const { return Ended() != nullptr ? Ended()->Function() : Live()->function; }
    std::string_view Location() const { return Ended() != nullptr ? Ended()->Location() : Live()->location; }
    std::string_view Notes() const { return Ended() != nullptr ? Ended()->Notes() : Live()->notes; }
    // As CRecord::ReadFigures: a reader holds the table lock.
    RecordFigures ReadFigures(bool byOwner) const
    {
        return Ended() != nullptr ? Ended()->Figures() : Live()->ReadFigures(byOwner);
    }
    // As CRecord::ForEachSample.
    template <typename Visit>
    std::uint64_t ForEachSample(std::uint64_t count, Visit visit) const
    {
        return Ended() != nullptr ? Ended()->ForEachSample(count, visit) : Live()->ForEachSample(count, visit);
    }

private:
    static constexpr std::uintptr_t kEnded = 1;
    std::uintptr_t bits = 0;
};

static_assert(alignof(CRecord) > 1 && alignof(CEndedRecord) > 1, "a record's lowest address bit is free");

}  // namespace profiler::detail

#endif
