#ifndef PROFILER_LIVE_REPORT_PIECES_H
#define PROFILER_LIVE_REPORT_PIECES_H

// Internal to the profiler: a live report as it travels from the thread that
// made it to the writer thread, as bytes: where it goes, then its pieces of
// text, each in its console colour. In the debugger output each piece is one
// call; on the console the pieces are one coloured text.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace profiler::detail {

enum class LiveTarget : std::uint8_t { none, console, debugger };

class CReportPieces {
public:
    using Attribute = std::uint16_t;

    CReportPieces() { bytes.reserve(512); }

    // Starts a new report for target.
    void Begin(LiveTarget target)
    {
        bytes.assign(1, static_cast<char>(target));
        AppendNumber(Attribute{0});   // the colour left current, set by End
        color = 0;
    }
    // The colour of the pieces that follow.
    void Color(Attribute attribute) { color = attribute; }
    void Append(std::string_view piece)
    {
        AppendNumber(color);
        AppendNumber(static_cast<std::uint32_t>(piece.size()));
        bytes.append(piece.data(), piece.size());
    }
    // Records the colour current at the report's end.
    void End() { std::memcpy(&bytes[1], &color, sizeof color); }

    std::string_view Bytes() const { return bytes; }

private:
    template <typename Number>
    void AppendNumber(Number number)
    {
        char raw[sizeof number];
        std::memcpy(raw, &number, sizeof number);
        bytes.append(raw, sizeof number);
    }

    std::string bytes;
    Attribute color = 0;
};

// Reads back what CReportPieces made.
class CReportReader {
public:
    using Attribute = CReportPieces::Attribute;

    explicit CReportReader(std::string_view bytes) : bytes(bytes) {}

    LiveTarget Target() const { return bytes.empty() ? LiveTarget::none : static_cast<LiveTarget>(bytes[0]); }
    Attribute FinalColor() const { return bytes.size() < 3 ? Attribute{0} : Read<Attribute>(1); }
    // visit(colour, piece) for each piece in order.
    template <typename Visit>
    void ForEachPiece(Visit visit) const
    {
        constexpr std::size_t kPieceHead = sizeof(Attribute) + sizeof(std::uint32_t);
        for (std::size_t at = 3; at + kPieceHead <= bytes.size();) {
            const Attribute color = Read<Attribute>(at);
            const std::uint32_t length = Read<std::uint32_t>(at + sizeof(Attribute));
            at += kPieceHead;
            if (length > bytes.size() - at)
                return;
            visit(color, bytes.substr(at, length));
            at += length;
        }
    }

private:
    template <typename Number>
    Number Read(std::size_t at) const
    {
        Number number;
        std::memcpy(&number, bytes.data() + at, sizeof number);
        return number;
    }

    std::string_view bytes;
};

}  // namespace profiler::detail

#endif
