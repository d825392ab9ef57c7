/*
 * Writes a judged history as aligned text, markdown, JSON or an HTML page, and decides whether the
 * gate fails. Text and markdown share one path: RowsOf flattens the records into rows, Cells turns
 * a row into columns, and Headings and RightAligned describe the same columns. JSON goes through
 * the records directly and gives a value for each commit; the page is that JSON between a fixed
 * head and tail. Commit indexes in the judgement are used on the heading's vectors unchecked, so
 * both must be in the same order, with at least one commit.
 */
#include "tools/code-profiler/HistoryOutput.h"

#include <algorithm>
#include <cstdio>

#include "profiler/compare/RunFigure.h"
#include "profiler/history/HistoryPageParts.h"
#include "profiler/output/DurationText.h"
#include "profiler/output/JsonWriter.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/NumberText.h"
#include "profiler/output/Utf8Text.h"
#include "tools/code-profiler/TableText.h"

using profiler::detail::ChangePoint;
using profiler::detail::HistoryJudgement;
using profiler::detail::RecordJudgement;
using profiler::detail::Verdict;

namespace code_profiler {

namespace {

// The bounds are fractions and are shown as signed percentages: low 0.012 and high 0.085 give
// "[+1.2, +8.5] %".
std::string Interval(const ChangePoint& change)
{
    return Printed("[%+.1f", 100 * change.low) + Printed(", %+.1f] %%", 100 * change.high);
}

std::string Kind(const RecordJudgement& record)
{
    return KindText(record.frames, record.averaged);
}

// Labels come in the system's code page; people read them escaped.
std::string Shown(const std::string& label)
{
    return profiler::detail::EscapedLabelText(profiler::detail::CodePageToUtf8(label));
}

std::string Duration(double seconds)
{
    return profiler::detail::DurationText(seconds);
}

// As a comparison tells a record at the clock's resolution.
std::string Resolution(const RecordJudgement& record)
{
    return record.atResolution ? ResolutionText(record.lowTicks, record.highTicks, record.tickSeconds)
                               : std::string();
}

// Records counted by their overall verdict, not by their change points: a record with two slower
// changes adds at most one. Other verdicts are not counted, so the three need not add up to the
// records judged.
struct Tally {
    std::size_t slower = 0, faster = 0, unsure = 0;
};

Tally TallyOf(const HistoryJudgement& history)
{
    Tally tally;
    for (const RecordJudgement& record : history.records) {
        // A comparison adds 1 where it holds and 0 where it does not.
        tally.slower += record.verdict == Verdict::slower;
        tally.faster += record.verdict == Verdict::faster;
        tally.unsure += record.verdict == Verdict::unsure;
    }
    return tally;
}

std::string TallyText(const HistoryJudgement& history)
{
    const Tally tally = TallyOf(history);
    return Count(tally.slower) + " slower, " + Count(tally.faster) + " faster, " + Count(tally.unsure) +
           " unsure of " + Count(history.judged) + " records judged";
}

std::string Settings(const HistoryHeading& heading)
{
    // The threshold is a percentage already, while the confidence is a fraction: 0.95 is shown as
    // 95.
    return "threshold " + Printed("%g", heading.options.thresholdPercent) + " %, confidence " +
           Printed("%g", 100 * heading.options.confidence) +
           " %, binary segmentation, Bonferroni over each segment's splits, Holm's correction over the records";
}

std::size_t RunCount(const HistoryHeading& heading)
{
    std::size_t runs = 0;
    for (std::size_t r : heading.runs)
        runs += r;
    return runs;
}

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return Count(count) + " " + (count == 1 ? one : many);
}

// Where the gate looks, and what it found.
std::string GateText(const HistoryJudgement& history, const HistoryHeading& heading)
{
    // Asks the same function as the exit status does, so the words and the status agree.
    const bool fails = GateFails(history, heading.gateFrom);
    std::string where;
    if (!heading.since)
        where = "at the newest commit, " + Shown(heading.commits.back());
    else if (heading.gateFrom < heading.commits.size())
        where = "after " + Shown(heading.commits[heading.gateFrom - 1]) + " (from " +
                Shown(heading.commits[heading.gateFrom]) + ")";
    else
        where = "after " + Shown(heading.commits.back()) + " (no commit)";
    return (fails ? "Gate: a slower change point " : "Gate: no slower change point ") + where;
}

std::string Method()
{
    // Ends with a line break for the text's sake; AsMarkdown cuts that last character off, so it
    // has to stay the last one.
    return "The run is the unit of noise: each run's figure of a record (the log of its median call, of its mean "
           "for an averaged record, of its calls' trimmed mean for one at the clock's resolution), the levels between change points and each "
           "commit's figure the geometric mean of their runs'\n";
}

// One row of the tables: a change, an appearance, an outlier or a record's
// level where it has none of them.
struct Row {
    // Points into the judgement given to RowsOf, so the rows must not outlive it.
    const RecordJudgement* record = nullptr;
    std::string commit;
    std::string before;
    std::string after;
    std::string change;
    std::string interval;
    std::string verdict;
    bool told = true;   // a change, an unsure one, an appearance or an outlier
    bool unsure = false;
};

// A record gives a row for each change, then one for an unsure change, then its appearances and
// disappearances, then its outliers. One with none of these gives a single row, so each record
// shows up at least once.
std::vector<Row> RowsOf(const HistoryJudgement& history, const HistoryHeading& heading)
{
    const std::string none = "-";
    std::vector<Row> rows;
    for (const RecordJudgement& record : history.records) {
        const std::size_t first = rows.size();
        for (const ChangePoint& change : record.changes)
            rows.push_back(Row{&record, Shown(heading.commits[change.commit]), Duration(change.before),
                               Duration(change.after), Percent(change.change), Interval(change),
                               profiler::detail::VerdictText(change.verdict)});
        if (record.unsure) {
            const ChangePoint& change = record.unsureAt;
            rows.push_back(Row{&record, Shown(heading.commits[change.commit]), Duration(change.before),
                               Duration(change.after), Percent(change.change), Interval(change), "unsure", true,
                               true});
        }
        for (const profiler::detail::PresenceChange& presence : record.presence)
            rows.push_back(Row{&record, Shown(heading.commits[presence.commit]), none, none, none, none,
                               presence.appeared ? "new" : "gone"});
        // An outlier is a single commit's own figure, not a step between two levels: it stands
        // under After, and Before, Change and Interval stay "-".
        for (std::size_t c = 0; c < record.commits.size(); ++c)
            if (record.commits[c].outlier)
                rows.push_back(Row{&record, Shown(heading.commits[c]), none,
                                   Duration(record.commits[c].figure.seconds), none, none, "outlier"});
        // Nothing was added for this record since first was taken. Its newest level stands under
        // both Before and After, as it did not move, and told is false so that the markdown can
        // count the row instead of showing it.
        if (rows.size() == first) {
            const std::string level =
                record.levels.empty() ? none : Duration(record.levels.back().figure.seconds);
            rows.push_back(Row{&record, none, level, level, none, none,
                               profiler::detail::VerdictText(record.judged ? Verdict::same : Verdict::tooFewCalls),
                               false});
        }
    }
    return rows;
}

// One record at the clock's resolution gives the whole table a further column; the rows of the
// others have an empty cell there. Headings and Cells must get the same answer, or the columns no
// longer match.
bool AnyAtResolution(const HistoryJudgement& history)
{
    for (const RecordJudgement& record : history.records)
        if (record.atResolution)
            return true;
    return false;
}

// The order is that of Headings. RightAligned and the bold verdict in AsMarkdown go by column
// number, so a column added or moved here has to be followed in all of them.
std::vector<std::string> Cells(const Row& row, bool resolution)
{
    std::vector<std::string> cells{Shown(row.record->thread), Shown(row.record->function),
                                   Shown(row.record->location), Kind(*row.record), row.commit, row.before,
                                   row.after, row.change, row.interval, row.verdict};
    if (resolution)
        cells.push_back(Resolution(*row.record));
    return cells;
}

std::vector<std::string> Headings(bool resolution)
{
    std::vector<std::string> headings{"Thread", "Function", "Location", "Kind",     "Commit",
                                      "Before", "After",    "Change",   "Interval", "Verdict"};
    if (resolution)
        headings.push_back("Resolution");
    return headings;
}

// Before, After, Change and Interval, counted from 0.
bool RightAligned(std::size_t column)
{
    return column >= 5 && column <= 8;
}

// The lines that open the text: what was read and in which order, the tally with its settings, and
// the gate. A history of one commit names it once, without a "to".
std::string Introduction(const HistoryJudgement& history, const HistoryHeading& heading)
{
    return "History: " + Shown(heading.folder) + " (" + Plural(heading.commits.size(), "commit", "commits") + ", " +
           Plural(RunCount(heading), "run", "runs") + ", in " + heading.order + ": " + Shown(heading.commits.front()) +
           (heading.commits.size() > 1 ? " to " + Shown(heading.commits.back()) : std::string()) + ")\n" +
           TallyText(history) + " (" + Settings(heading) + ")\n" + GateText(history, heading) + "\n";
}

std::string AsText(const HistoryJudgement& history, const HistoryHeading& heading)
{
    const bool resolution = AnyAtResolution(history);
    std::vector<std::vector<std::string>> table{Headings(resolution)};
    for (const Row& row : RowsOf(history, heading))
        table.push_back(Cells(row, resolution));
    return Introduction(history, heading) + Method() + "\n" + AlignedTable(table, RightAligned);
}

// The rows of changes, appearances and outliers; the unsure records and
// those without anything to tell are counted (a comment of a thousand
// noisy records stays short).
std::string AsMarkdown(const HistoryJudgement& history, const HistoryHeading& heading)
{
    // The opening word follows the gate and not the tally: a record that got slower before
    // gateFrom is in the tally, yet the comment can still open with "No slowdown".
    const bool fails = GateFails(history, heading.gateFrom);
    std::string out = std::string(fails ? "**Slower**" : "**No slowdown**") + ": " + TallyText(history) + " over " +
                      Plural(heading.commits.size(), "commit", "commits") + " and " +
                      Plural(RunCount(heading), "run", "runs") + " (" + Settings(heading) + "). " +
                      MarkdownCell(GateText(history, heading)) + ".\n\n";
    const bool resolution = AnyAtResolution(history);
    const std::vector<std::string> headings = Headings(resolution);
    std::size_t quiet = 0, unsure = 0;
    std::string table;
    for (const Row& row : RowsOf(history, heading)) {
        unsure += row.unsure;
        // An unsure row has told set as well, so it needs its own test. A record has at most one
        // unsure row and at most one quiet row, so counting rows here counts records. A record
        // with both a change and an unsure one keeps the row of its change and is counted as
        // unsure too.
        if (!row.told || row.unsure) {
            quiet += !row.told;
            continue;
        }
        const std::vector<std::string> cells = Cells(row, resolution);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string cell = MarkdownCell(cells[c]);
            // Column 9 is the verdict; the row's own text is compared, as the cell has been
            // escaped by then.
            table += "| " + (c == 9 && row.verdict == "slower" ? "**" + cell + "**" : cell) + " ";
        }
        table += "|\n";
    }
    // The rows are gathered first so that a history with nothing to show gets no empty table. The
    // line under the headings carries the alignment: "---:" puts a column to the right.
    if (!table.empty()) {
        std::string rule;
        for (std::size_t c = 0; c < headings.size(); ++c) {
            out += "| " + headings[c] + " ";
            rule += RightAligned(c) ? "| ---: " : "| --- ";
        }
        out += "|\n" + rule + "|\n" + table + "\n";
    }
    if (unsure != 0)
        out += Plural(unsure, "record", "records") + " unsure: the runs cannot tell no change from one of the "
               "threshold (the text, the JSON and the page tell where; more runs a commit settle it).\n";
    out += Plural(quiet, "record", "records") + " without a change point, an appearance or an outlier. History: `" +
           MarkdownCell(Shown(heading.folder)) + "`, " + MarkdownCell(Shown(heading.commits.front())) + " to " +
           MarkdownCell(Shown(heading.commits.back())) + ". " + MarkdownCell(Method().substr(0, Method().size() - 1)) +
           ".\n";
    return out;
}

// Writes two arrays in step, the figures under key and their [low, high] pairs under intervalKey.
// An undefined figure is null in both, so position c stays commit c for a reader. The first array
// has a block of its own so that it is finished before the second key is written.
void FigureArrays(profiler::detail::CJsonObject& object, const char* key, const char* intervalKey,
                  const std::vector<profiler::detail::Figure>& figures)
{
    {
        profiler::detail::CJsonValues values(object.Key(key));
        for (const profiler::detail::Figure& figure : figures) {
            if (figure.defined)
                profiler::detail::AppendJsonNumber(values.Next(), figure.seconds);
            else
                values.Null();
        }
    }
    profiler::detail::CJsonValues values(object.Key(intervalKey));
    for (const profiler::detail::Figure& figure : figures) {
        if (!figure.defined) {
            values.Null();
            continue;
        }
        std::string& out = values.Next();
        out += '[';
        profiler::detail::AppendJsonNumber(out, figure.low);
        out += ',';
        profiler::detail::AppendJsonNumber(out, figure.high);
        out += ']';
    }
}

void AppendJsonRecord(std::string& out, const RecordJudgement& record, const HistoryHeading& heading)
{
    using profiler::detail::CJsonObject;
    using profiler::detail::CJsonValues;
    CJsonObject object(out);
    object.String("thread", record.thread);
    object.String("function", record.function);
    object.String("location", record.location);
    object.String("kind", Kind(record));
    // A record that was not judged is told as having too few calls, whatever its verdict field
    // holds.
    object.String("verdict", profiler::detail::VerdictText(record.judged ? record.verdict : Verdict::tooFewCalls));
    // Averaged is asked first, so an averaged record at the clock's resolution is told as a mean.
    object.String("figure", profiler::detail::FigureKindText(
                                record.averaged       ? profiler::detail::FigureKind::mean
                                : record.atResolution ? profiler::detail::FigureKind::trimmedMean
                                                      : profiler::detail::FigureKind::median));
    if (record.atResolution)
        object.StringUtf8("resolution", Resolution(record));
    else
        object.Null("resolution");
    // Each commit's level, and its own figure.
    std::vector<profiler::detail::Figure> levels(heading.commits.size()), figures(heading.commits.size());
    // Spreads each level over its commits, both ends included: a level from 0 to 2 and one from 3
    // to 4 fill five places with two different figures. Places no level covers stay undefined and
    // become null.
    for (const profiler::detail::Level& level : record.levels)
        for (std::size_t c = level.first; c <= level.last; ++c)
            levels[c] = level.figure;
    for (std::size_t c = 0; c < record.commits.size(); ++c)
        figures[c] = record.commits[c].figure;
    // A commit inside a level without a figure of its own (too few calls,
    // not held) has no level either.
    for (std::size_t c = 0; c < figures.size(); ++c)
        if (!figures[c].defined)
            levels[c] = profiler::detail::Figure{};
    FigureArrays(object, "levels", "level_intervals", levels);
    FigureArrays(object, "figures", "figure_intervals", figures);
    {
        // An array of arrays, one inner array for each of the record's commits. A commit without
        // run times gives an empty one, which keeps the positions in step.
        CJsonValues runs(object.Key("runs"));
        for (const profiler::detail::CommitFigure& commit : record.commits) {
            CJsonValues seconds(runs.Next());
            for (double s : commit.runSeconds)
                profiler::detail::AppendJsonNumber(seconds.Next(), s);
        }
    }
    {
        CJsonValues calls(object.Key("calls"));
        for (const profiler::detail::CommitFigure& commit : record.commits)
            calls.Unsigned(commit.calls);
    }
    {
        // Changes and their bounds are stored as fractions and written as percentages: 0.05
        // becomes 5. Before and after stay in seconds, and both p values stay as they are.
        CJsonValues changes(object.Key("changes"));
        for (const ChangePoint& change : record.changes) {
            CJsonObject item(changes.Next());
            item.StringUtf8("commit", heading.commits[change.commit]);
            item.Number("before", change.before);
            item.Number("after", change.after);
            item.Number("change_percent", 100 * change.change);
            item.Number("low_percent", 100 * change.low);
            item.Number("high_percent", 100 * change.high);
            item.Number("p", change.p);
            item.Number("adjusted_p", change.adjustedP);
            item.String("verdict", profiler::detail::VerdictText(change.verdict));
        }
    }
    // The key is written either way, null where there is no unsure change, so a reader need not
    // ask whether it exists. There is no verdict in it, as the key says it.
    if (record.unsure) {
        const ChangePoint& change = record.unsureAt;
        CJsonObject item(object.Key("unsure"));
        item.StringUtf8("commit", heading.commits[change.commit]);
        item.Number("before", change.before);
        item.Number("after", change.after);
        item.Number("change_percent", 100 * change.change);
        item.Number("low_percent", 100 * change.low);
        item.Number("high_percent", 100 * change.high);
        item.Number("p", change.p);
        item.Number("adjusted_p", change.adjustedP);
    } else {
        object.Null("unsure");
    }
    {
        CJsonValues presence(object.Key("presence"));
        for (const profiler::detail::PresenceChange& told : record.presence) {
            CJsonObject item(presence.Next());
            item.StringUtf8("commit", heading.commits[told.commit]);
            item.String("event", told.appeared ? "new" : "gone");
        }
    }
    CJsonValues outliers(object.Key("outliers"));
    for (std::size_t c = 0; c < record.commits.size(); ++c)
        if (record.commits[c].outlier)
            profiler::detail::AppendJsonStringUtf8(outliers.Next(), heading.commits[c]);
}

std::string AsJson(const HistoryJudgement& history, const HistoryHeading& heading)
{
    using profiler::detail::CJsonValues;
    // The object lives in an inner block so that it is complete before out is returned with its
    // line break.
    std::string out;
    {
        profiler::detail::CJsonObject object(out);
        {
            CJsonValues commits(object.Key("commits"));
            for (const std::string& name : heading.commits)
                profiler::detail::AppendJsonStringUtf8(commits.Next(), name);
        }
        {
            CJsonValues labels(object.Key("labels"));
            for (const std::string& label : heading.labels)
                labels.String(label);
        }
        {
            CJsonValues runs(object.Key("runs"));
            for (std::size_t r : heading.runs)
                runs.Unsigned(r);
        }
        object.StringUtf8("folder", heading.folder);
        object.String("order", heading.order);
        object.Number("threshold_percent", heading.options.thresholdPercent);
        object.Number("confidence", heading.options.confidence);
        object.String("method", "binary segmentation; the two-sample t of the runs' figures, their spread "
                                "pooled; Bonferroni over each segment's splits; Holm over the records; each "
                                "change judged as compare judges a row");
        object.Unsigned("judged", history.judged);
        // Null where --since names the newest commit: the gate then starts past the last one, and
        // gate_fails is false.
        if (heading.gateFrom < heading.commits.size())
            object.StringUtf8("gate_from", heading.commits[heading.gateFrom]);
        else
            object.Null("gate_from");
        object.Bool("gate_fails", GateFails(history, heading.gateFrom));
        CJsonValues records(object.Key("records"), CJsonValues::Layout::lines);
        for (const RecordJudgement& record : history.records)
            AppendJsonRecord(records.Next(), record, heading);
    }
    return out + "\n";
}

// The page: its head, the history's JSON with every '<' escaped so that it
// cannot close its script element, and its tail.
std::string AsPage(const HistoryJudgement& history, const HistoryHeading& heading)
{
    const std::string data = AsJson(history, heading);
    std::string page = profiler::detail::kHistoryPageHead;
    page.reserve(page.size() + data.size() + 64);
    for (char c : data) {
        if (c == '<')
            page += "\\u003c";
        else
            page += c;
    }
    return page + profiler::detail::kHistoryPageTail;
}

}  // namespace

// True for a slower change point at gateFrom or later: with gateFrom 3 a change at commit 2 passes
// and one at 3 fails. Unsure changes, outliers and appearances do not count, and a later faster
// change does not take back a slower one. A gateFrom equal to the number of commits finds nothing.
bool GateFails(const HistoryJudgement& history, std::size_t gateFrom)
{
    for (const RecordJudgement& record : history.records)
        for (const ChangePoint& change : record.changes)
            if (change.verdict == Verdict::slower && change.commit >= gateFrom)
                return true;
    return false;
}

std::string HistoryText(const HistoryJudgement& history, const HistoryHeading& heading, HistoryFormat format)
{
    // Has no default, so that a compiler that warns of unhandled enumerators can point here when a
    // format is added. A value outside the enum gives an empty text.
    switch (format) {
    case HistoryFormat::text: return AsText(history, heading);
    case HistoryFormat::markdown: return AsMarkdown(history, heading);
    case HistoryFormat::json: return AsJson(history, heading);
    case HistoryFormat::html: return AsPage(history, heading);
    }
    return {};
}

}  // namespace code_profiler
