// Horizontal layout of systems: indents, clef and key carry-over, start
// widths, courtesy room and the sharing of a system's width among its
// measures.

#include "model/ScoreModel.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <new>
#include <vector>

#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/FlaggedTextBlocks.h"
#include "model/LineMarkMemo.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"

namespace {

// System flag bits used here.
constexpr uint8_t kSystemStartsWithMeter = 0x01;
constexpr uint8_t kSystemKeyChangeFollows = 0x04;

// Show and hide flags: no time signature at the first measure.
constexpr uint16_t kNoFirstMeter = 0x04;

// Measure spacing settings, in half line spaces.
enum SpacingSetting { kClefRoom = 0, kKeyRoom = 1, kMeterRoom = 2, kExtraRoom = 3 };

int SpacingValue(SpacingSetting which) { return CurrentSettings ? CurrentSettings->measureSpacing[which] : 0; }

struct Meter {
    uint8_t beats;
    uint8_t beatValue;
    uint8_t symbol;
    bool operator==(const Meter& other) const
    {
        return beats == other.beats && beatValue == other.beatValue && symbol == other.symbol;
    }
    bool operator!=(const Meter& other) const { return !(*this == other); }
};

Meter MeterOf(const MeasureNode* node) { return {node->attr.beats, node->attr.beatValue, node->attr.timeSymbol}; }
bool MeterHidden(const MeasureNode* node) { return (node->attr.flags & kMeasureMeterHidden) != 0; }

// Room of a time signature in half line spaces: two-digit numbers take more.
int MeterRoom(const Meter& meter)
{
    return SpacingValue(kMeterRoom) + 3 + (meter.beats > 9 || meter.beatValue > 9 ? 2 : 0);
}

int StartWidthOf(const MeasureNode* node) { return static_cast<uint8_t>(node->attr.leftOffset); }

int LargestLineSpace() { return CurrentView ? CurrentView->largestLineSpace : 0; }

int SizeCode(uint8_t size) { return size > 3 ? 3 : size; }

// Entries a system really holds: those its stored size covers, at most the
// score's row count.
int EntryCount(const SystemNode* system)
{
    if (!system || !system->entries || system->size < kSystemNodeStoredSize || !CurrentDocument)
        return 0;
    int stored = (system->size - kSystemNodeStoredSize) / int(sizeof(SystemStaffEntry));
    return std::min<int>(stored, CurrentDocument->header.rowCount);
}

// Real nodes only: null for the list heads and past the ends.
SystemNode* SystemAt(int index)
{
    return index < 0 || index > 32767 ? nullptr : GetSystemNode(static_cast<int16_t>(index));
}
PageNode* PageAt(int index)
{
    return index < 0 || index > 32767 ? nullptr : GetPageNode(static_cast<int16_t>(index));
}

// Signs of a key signature (key codes from outside 0..14 read as no key).
int KeyAccidentals(unsigned key) { return KeyTable(key).accidentals; }

// The entry of a staff-and-row byte among the entries the system holds.
SystemStaffEntry* FindEntry(SystemNode* system, uint8_t staffRow)
{
    for (int i = 0, n = EntryCount(system); i < n; ++i)
        if (system->entries[i].staffRow == staffRow)
            return &system->entries[i];
    return nullptr;
}

// Start width in points of a measure of a system: clef and key signature at
// the system start (or the measure's key changes), a changed time signature,
// the left barline.
int ComputeStartWidth(MeasureNode* node, const MeasureNode* previous, const SystemNode* system, bool firstOfSystem,
                      int index)
{
    int h = 0, accidentals = 0;
    if (firstOfSystem) {
        h = SpacingValue(kClefRoom) + 6;
        for (int i = 0, n = EntryCount(system); i < n; ++i)
            accidentals = std::max(accidentals, KeyAccidentals(system->entries[i].key));
    } else {
        ForEachLive(node, [&](const uint8_t* r) {
            if (EventKind(r) == KindKey && KeyHoldsPrevious(r))
                accidentals = std::max(accidentals, CountKeyChangeAccidentals(KeyPreviousCode(r), KeyCode(r)));
        });
    }
    if (accidentals != 0)
        h += 2 * accidentals + SpacingValue(kKeyRoom);
    if (!MeterHidden(node) && (index == 0 || !previous || MeterOf(node) != MeterOf(previous)))
        h += MeterRoom(MeterOf(node));
    if (h != 0)
        h += SpacingValue(kExtraRoom);
    if (node->attr.leftBarline != 0)
        h += firstOfSystem ? 3 : 2;
    // The start width is kept in a byte.
    return std::clamp(LargestLineSpace() * h / 2, 0, 255);
}

// The measure area of a system: page frame (or linear view) less indents.
struct SystemSpan {
    int32_t left;
    int32_t right;
};

SystemSpan SpanOf(const SystemNode* system)
{
    const ViewState& view = *CurrentView;
    if (view.linearView)
        return {system->leftIndent + 6, view.secondOffset - system->rightIndent - 2};
    return {system->leftIndent + view.pageFrame[0] + 2, view.pageFrame[2] - system->rightIndent - 2};
}

// Widths worked out for a measure, stored once they are final.
struct MeasureWidths {
    int index = -1;
    MeasureNode* node = nullptr;
    int32_t rightEnd = 0;
    int32_t startWidth = 0;
    int32_t content = 0;
};

void StoreWidths(const MeasureWidths& w)
{
    if (!w.node)
        return;
    const int32_t rightEnd = std::clamp<int32_t>(w.rightEnd, 0, 32767);
    const int32_t content = std::clamp<int32_t>(w.content, 0, 32767);
    if (rightEnd != w.node->attr.contentWidth || w.startWidth != StartWidthOf(w.node) ||
        content != w.node->attr.timeWidth)
        SetMeasureWidths(static_cast<int16_t>(w.index), static_cast<int16_t>(rightEnd),
                         static_cast<int8_t>(static_cast<uint8_t>(w.startWidth)), static_cast<uint16_t>(content));
}

// Content room a measure gives up for a heavy or final barline.
int32_t BarlineRoom(const MeasureNode* node, int index)
{
    return node->attr.rightBarline != 0 || index == CurrentDocument->header.measureCount - 1 ? LargestLineSpace() : 0;
}

// An end point of a line mark that lies in a later measure and moves with that
// measure's start width.
struct PendingLineEnd {
    int measure;
    uint8_t* end;
};

// Clefs and keys in force, by staff-and-row byte.
struct RowTables {
    uint8_t clef[256];
    uint8_t key[256];
    void TakeFrom(const SystemNode* system)
    {
        for (int i = 0, n = EntryCount(system); i < n; ++i) {
            clef[system->entries[i].staffRow] = system->entries[i].clef;
            key[system->entries[i].staffRow] = system->entries[i].key;
        }
    }
};

// Carries the tables over a system's measures without changing anything.
void CarryOverSystem(RowTables& tables, const SystemNode* system)
{
    tables.TakeFrom(system);
    MeasureNode* node = DocumentMeasure(system->firstMeasure);
    for (int i = 0; i < system->measureCount && node; ++i, node = node->next)
        ForEachLive(node, [&](const uint8_t* r) {
            if (EventKind(r) == KindClef)
                tables.clef[EventStaffRowByte(r)] = ClefCode(r);
            else if (EventKind(r) == KindKey)
                tables.key[EventStaffRowByte(r)] = KeyCode(r);
        });
}

// What laying out carries from system to system.
struct LayoutRun {
    LayoutRun(ScoreHeader& h, bool rec) : header(h), recording(rec) {}
    ScoreHeader& header;
    bool recording;                  // measures past the score's end are being recorded
    bool linear = false;             // the linear view: measures keep their own widths
    int lineSpace = 0;               // the largest line space of the first system
    RowTables tables{};              // clefs and keys in force
    Meter current{};                 // the time signature in force
    SystemNode* previousSystem = nullptr;
    MeasureNode* previous = nullptr; // the measure laid out last
    MeasureWidths held;              // the last measure of the previous system, stored
                                     // once the next system's courtesy room is known
    std::vector<PendingLineEnd> pending;
    FlaggedTextBlocks* textBlocks = nullptr;   // noted along the pass, when the pass measures them
};

// The first system sets the scene: the clefs at the start of the score and
// the largest line space.
void SetTheScene(LayoutRun& run, ViewState& view, const SystemNode* first)
{
    run.tables.TakeFrom(first);
    int largest = -1;
    for (int i = 0, n = EntryCount(first); i < n; ++i) {
        const SystemStaffEntry& entry = first->entries[i];
        CurrentStaves[entry.staffRow & 0x3F].clef[entry.staffRow >> 6] = entry.clef;
        largest = std::max(largest, SizeCode(entry.size));
    }
    if (largest >= 0) {
        view.largestLineSpace = StaffSizeTable[0][largest].lineSpace;
        view.largestFontSize = StaffSizeTable[0][largest].fontSize;
    }
    run.lineSpace = LargestLineSpace();
}

// Laying out the current page only: its first system, or null when the page
// has none. The page starts with what the systems before it left in force,
// and the measure before it keeps the width its system leaves it, before any
// courtesy room.
SystemNode* StartAtCurrentPage(LayoutRun& run, const ViewState& view, int* systemLimit)
{
    PageNode* page = PageAt(view.currentPage);
    SystemNode* first = page && page->systemCount > 0 ? SystemAt(page->firstSystem) : nullptr;
    if (!first)
        return nullptr;
    *systemLimit = page->systemCount;
    run.previousSystem = SystemAt(page->firstSystem - 1);
    if (run.previousSystem)
        CarryOverSystem(run.tables, run.previousSystem);
    const int before = first->firstMeasure - 1;
    run.previous = before >= 0 ? DocumentMeasure(before) : nullptr;
    if (run.previous && run.previousSystem && !run.linear) {
        const int32_t rightEnd = SpanOf(run.previousSystem).right - run.previous->attr.position;
        run.held = {before, run.previous, rightEnd, StartWidthOf(run.previous),
                    rightEnd - StartWidthOf(run.previous) - BarlineRoom(run.previous, before)};
    }
    return first;
}

// Carries the clefs and keys over a measure: its clef changes enter the
// tables, its key changes note the key they replace and whether they stand
// at a system start (where the system's entry takes the new key and the
// system before announces the change). Returns the accidentals of the
// largest key change. The flagged text blocks of measure `m` are noted on
// the way when the pass notes them.
int CarryClefsAndKeys(LayoutRun& run, SystemNode* system, MeasureNode* node, int m, bool firstOfSystem)
{
    int keyChange = 0;
    FlaggedTextBlocks* textBlocks = run.textBlocks && run.textBlocks->Takes(m, node) ? run.textBlocks : nullptr;
    ForEachLive(node, [&](uint8_t* r) {
        if (textBlocks)
            textBlocks->Note(m, r);
        const uint8_t row = EventStaffRowByte(r);
        if (EventKind(r) == KindClef) {
            run.tables.clef[row] = ClefCode(r);
        } else if (EventKind(r) == KindKey && KeyHoldsPrevious(r)) {
            keyChange = std::max(keyChange, CountKeyChangeAccidentals(run.tables.key[row], KeyCode(r)));
            SetKeyAtSystemStart(r, firstOfSystem);
            if (firstOfSystem) {
                if (SystemStaffEntry* entry = FindEntry(system, row))
                    entry->key = KeyCode(r);
                if (run.previousSystem)
                    run.previousSystem->flags |= kSystemKeyChangeFollows;
            }
            SetKeyPreviousCode(r, run.tables.key[row]);
            run.tables.key[row] = KeyCode(r);
        }
    });
    return keyChange;
}

// Courtesy signatures at the end of a system, for the key change and the
// time signature of the next system's first measure, take their room from
// the system's last measure.
void TakeCourtesyRoom(const LayoutRun& run, MeasureWidths& last, const MeasureNode* node, int keyChange)
{
    int courtesy = 0;
    if (!(run.header.flags & kScoreNoCourtesyKeys) && keyChange != 0)
        courtesy = 2 * keyChange + SpacingValue(kKeyRoom);
    if (!(run.header.flags & kScoreNoCourtesyMeters) && !MeterHidden(node) && MeterOf(node) != run.current)
        courtesy += MeterRoom(MeterOf(node));
    if (courtesy != 0 && last.node) {
        const int32_t w = (SpacingValue(kExtraRoom) + courtesy) * run.lineSpace / 2;
        last.rightEnd -= w;
        last.content -= w;
    }
}

// Where time signatures are shown: at a system start unless hidden, turned
// off for the first measure or the same as before; inside a system at a
// measure whose time signature changes.
void SetMeterFlags(LayoutRun& run, SystemNode* system, MeasureNode* node, int m, bool firstOfSystem)
{
    if (firstOfSystem) {
        const bool same = m != 0 && MeterOf(node) == (run.previous ? MeterOf(run.previous) : run.current);
        const bool show = !MeterHidden(node) && !(m == 0 && (CurrentSettings->showHide & kNoFirstMeter)) && !same;
        if (show)
            system->flags |= kSystemStartsWithMeter;
        else
            system->flags &= static_cast<uint8_t>(~kSystemStartsWithMeter);
        run.current = MeterOf(node);
        node->attr.flags &= static_cast<uint8_t>(~kMeasureShowsMeter);
    } else {
        node->attr.flags &= static_cast<uint8_t>(~kMeasureShowsMeter);
        if (MeterOf(node) != run.current) {
            run.current = MeterOf(node);
            if (!MeterHidden(node))
                node->attr.flags |= kMeasureShowsMeter;
        }
    }
}

// Line marks keep their place against the measure's content when its start
// width changes by `shift`: the points in the measure move at once, ends in
// a later measure when that measure is laid out (an end that cannot be noted
// keeps its position).
void KeepLineMarksOnContent(LayoutRun& run, MeasureNode* node, int m, int shift)
{
    for (size_t k = 0; k < run.pending.size();) {
        if (run.pending[k].measure == m) {
            SetEvI16(run.pending[k].end, 0, static_cast<int16_t>(EvI16(run.pending[k].end, 0) + shift));
            run.pending[k] = run.pending.back();
            run.pending.pop_back();
        } else {
            ++k;
        }
    }
    ForEachLive(node, [&](uint8_t* r) {
        if (!IsLineMark(r))
            return;
        auto move = [&](int offset) { SetEvI16(r, offset, static_cast<int16_t>(EvI16(r, offset) + shift)); };
        move(kLineMarkStartX);
        if (LineMarkControlMeasure(r) == 0)
            move(kLineMarkControlX);
        const uint16_t endOffset = LineMarkEndMeasure(r);
        if (endOffset == 0) {
            move(kLineMarkEndX);
        } else if (m + endOffset <= 32766) {
            try {
                run.pending.push_back({m + endOffset, r + kLineMarkEndX});
            } catch (const std::bad_alloc&) {
                // That end keeps its position.
            }
        }
    });
}

// The width a system shares among its measures by their weights.
struct SystemShare {
    SystemSpan span;
    int32_t room;      // the measure area, less the first measure's start width once known
    int64_t weights;   // the measures' weights, kept up to date as they are stored
    int32_t x;         // where the next measure starts
    int count;
};

SystemShare ShareOf(const SystemNode* system)
{
    SystemShare share{SpanOf(system), 0, 0, 0, system->measureCount};
    share.room = share.span.right - share.span.left;
    MeasureNode* node = DocumentMeasure(system->firstMeasure);
    for (int i = 0; i < share.count && node; ++i, node = node->next)
        share.weights += node->attr.weight;
    share.x = share.span.left;
    return share;
}

// The widths of measure i of a system: in the linear view its own content
// width; otherwise its weight's share of the room left after the first
// measure's start width, the last measure taking what is left to the end.
MeasureWidths ShareOfTheWidth(const LayoutRun& run, SystemShare& share, MeasureNode* node, int m, int i,
                              int startWidth)
{
    MeasureWidths widths{m, node, 0, startWidth, 0};
    if (run.linear) {
        widths.content = node->attr.timeWidth;
        widths.rightEnd = widths.content + startWidth;
        return widths;
    }
    const bool firstOfSystem = i == 0;
    if (i == share.count - 1) {
        widths.rightEnd = share.span.right - share.x;
    } else {
        if (firstOfSystem)
            share.room -= startWidth;
        widths.rightEnd = static_cast<int32_t>(share.weights > 0 ? int64_t(node->attr.weight) * share.room / share.weights
                                                                 : share.room / std::max(share.count, 1));
        if (firstOfSystem)
            widths.rightEnd += startWidth;
    }
    widths.content = widths.rightEnd - startWidth - BarlineRoom(node, m);
    return widths;
}

// Lays out one system's measures. False when the system lies past the
// score's measures or its measures cannot be had: laying out stops there.
bool LayOutSystem(LayoutRun& run, SystemNode* system)
{
    const int firstMeasure = system->firstMeasure, count = system->measureCount;
    if (firstMeasure < 0 || (!run.recording && firstMeasure >= run.header.measureCount))
        return false;
    const int lastMeasure = std::min(firstMeasure + count - 1, 32766);
    if (count > 0 && !EnsureMeasure(static_cast<uint16_t>(lastMeasure)))
        return false;
    system->flags &= static_cast<uint8_t>(~kSystemKeyChangeFollows);
    for (int i = 0, n = EntryCount(system); i < n; ++i) {
        SystemStaffEntry& entry = system->entries[i];
        entry.clef = run.tables.clef[entry.staffRow];
        entry.key = run.tables.key[entry.staffRow];
    }

    SystemShare share = ShareOf(system);
    MeasureNode* node = DocumentMeasure(firstMeasure);
    for (int i = 0; i < count && node; ++i, node = node->next) {
        const int m = firstMeasure + i;
        if (m > 32766 || (!run.recording && m >= run.header.measureCount))
            break;
        const bool firstOfSystem = i == 0;
        if (m == 0)
            run.current = MeterOf(node);

        const int keyChange = CarryClefsAndKeys(run, system, node, m, firstOfSystem);
        if (!run.linear && firstOfSystem && m != 0)
            TakeCourtesyRoom(run, run.held, node, keyChange);
        StoreWidths(run.held);
        run.held = MeasureWidths{};

        SetMeterFlags(run, system, node, m, firstOfSystem);

        const int startWidth = ComputeStartWidth(node, run.previous, system, firstOfSystem, m);
        KeepLineMarksOnContent(run, node, m, startWidth - StartWidthOf(node));

        const MeasureWidths widths = ShareOfTheWidth(run, share, node, m, i, startWidth);
        node->attr.position = share.x;
        share.x += widths.rightEnd;
        if (i == count - 1 && !run.linear) {
            run.held = widths;
        } else {
            const uint16_t weight = node->attr.weight;
            StoreWidths(widths);
            share.weights += int64_t(node->attr.weight) - weight;
        }
        run.previous = node;
    }
    return true;
}

// After laying out one page: the first measure of the next page decides the
// courtesy room at the page's end and whether its last system announces a
// key change; that measure is looked at, not changed.
void LookPastThePageEnd(LayoutRun& run, const SystemNode* next)
{
    const int m = next->firstMeasure;
    MeasureNode* node =
        m > 0 && m <= 32766 && (run.recording || m < run.header.measureCount) ? DocumentMeasure(m) : nullptr;
    if (!node)
        return;
    uint8_t keys[256];
    std::copy(std::begin(run.tables.key), std::end(run.tables.key), keys);
    int keyChange = 0;
    bool keyEvent = false;
    ForEachLive(node, [&](const uint8_t* r) {
        if (EventKind(r) == KindKey && KeyHoldsPrevious(r)) {
            keyChange = std::max(keyChange, CountKeyChangeAccidentals(keys[EventStaffRowByte(r)], KeyCode(r)));
            keys[EventStaffRowByte(r)] = KeyCode(r);
            keyEvent = true;
        }
    });
    if (keyEvent)
        run.previousSystem->flags |= kSystemKeyChangeFollows;
    TakeCourtesyRoom(run, run.held, node, keyChange);
}

// Whether a system, about to be laid out, would start from what it was last
// laid out with: its entries hold the clefs in force at its start and the
// keys (a row whose first measure changes its key holds the new key, and the
// change records the key it replaces); the time signature before it is the
// previous measure's own. When the clefs and keys carried to it are those,
// laying it out and every system after it again changes nothing.
bool StartsAsLaidOut(const LayoutRun& run, const SystemNode* system, MeasureNode* first)
{
    if (!first || EntryCount(system) == 0)
        return false;
    bool seen[256] = {};
    bool same = true;
    ForEachLive(first, [&](const uint8_t* r) {
        if (EventKind(r) == KindKey && KeyHoldsPrevious(r)) {
            const uint8_t row = EventStaffRowByte(r);
            if (!seen[row] && KeyPreviousCode(r) != run.tables.key[row])
                same = false;
            seen[row] = true;
        }
    });
    for (int i = 0, n = EntryCount(system); i < n && same; ++i) {
        const SystemStaffEntry& entry = system->entries[i];
        if (run.tables.clef[entry.staffRow] != entry.clef ||
            (!seen[entry.staffRow] && run.tables.key[entry.staffRow] != entry.key))
            same = false;
    }
    return same;
}

// The line marks of the measures before `measure` whose ends lie in it or
// after it: laying out from there, their ends move with those measures' start
// widths as they would in a layout from the first system. The flagged text
// blocks of those measures are noted on the way when the pass notes them.
void NoteLineEndsFrom(LayoutRun& run, int measure)
{
    int m = 0;
    for (MeasureNode* node = run.header.measureHead.node.next; node && m < measure; node = node->next, ++m) {
        FlaggedTextBlocks* textBlocks = run.textBlocks && run.textBlocks->Takes(m, node) ? run.textBlocks : nullptr;
        ForEachLive(node, [&](uint8_t* r) {
            if (textBlocks)
                textBlocks->Note(m, r);
            if (!IsLineMark(r))
                return;
            const uint16_t endOffset = LineMarkEndMeasure(r);
            if (endOffset != 0 && m + endOffset <= 32766 && m + endOffset >= measure) {
                try {
                    run.pending.push_back({m + endOffset, r + kLineMarkEndX});
                } catch (const std::bad_alloc&) {
                    // That end keeps its position.
                }
            }
        });
    }
}

} // namespace

int CountKeyChangeAccidentals(uint16_t oldKey, uint16_t newKey)
{
    const unsigned before = oldKey > 14 ? 0 : oldKey;
    const unsigned after = newKey > 14 ? 0 : newKey;
    const bool naturals = CurrentDocument && (CurrentDocument->header.flags & kScoreCancellingNaturals);
    if (after == 0)
        return KeyAccidentals(before);
    if (after <= 7) {
        if (before > 7)
            return naturals ? int(after) + int(before) - 7 : int(after);
        return before > after && naturals ? int(before) : int(after);
    }
    if (before <= 7)
        return naturals ? int(before) + int(after) - 7 : int(after) - 7;
    return before > after && naturals ? int(before) - 7 : int(after) - 7;
}

int16_t GetMeasureStartWidth(int16_t measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return 0;
    SystemNode* system = SystemAt(MeasureToSystemIndex(measure));
    if (!system || measure < system->firstMeasure || measure >= system->firstMeasure + system->measureCount)
        return static_cast<int16_t>(StartWidthOf(node));
    return static_cast<int16_t>(ComputeStartWidth(node, measure > 0 ? DocumentMeasure(measure - 1) : nullptr, system,
                                                  measure == system->firstMeasure, measure));
}

void LayOutPageSystems(int which)
{
    if (!CurrentDocument || !CurrentView || !CurrentSettings || !CurrentStaves)
        return;
    ScoreHeader& header = CurrentDocument->header;
    ViewState& view = *CurrentView;
    SystemNode* system = header.systemHead.next;
    if (!system)
        return;

    LayoutRun run(header, CurrentPlaybackMode() == kRecording);
    SetTheScene(run, view, system);
    run.linear = view.linearView != 0;

    int systemLimit = 32767;
    if (which == 1) {
        if (SystemNode* first = StartAtCurrentPage(run, view, &systemLimit))
            system = first;
        else
            which = 0;
    }
    run.current = run.previous ? MeterOf(run.previous) : Meter{};
    // Laying out every system measures the flagged text blocks after it: they
    // are noted as the measures are laid out (not while recording, when the
    // measures that laying out adds may rebuild the linear view on the way).
    FlaggedTextBlocks textBlocks;
    if (which == 0 && !run.recording)
        run.textBlocks = &textBlocks;

    // Laying out moves records and adds none: the line marks of each measure
    // are found once.
    {
        LineMarkMemo lineMarks;
        for (int taken = 0; system && taken < systemLimit; ++taken, run.previousSystem = system, system = system->next)
            if (!LayOutSystem(run, system))
                break;
        // Laying out one page leaves the next page alone, but the first measure
        // after the page still decides the courtesy signatures at the page's end
        // and the flag that announces its key change.
        if (which == 1 && !run.linear && system && run.previousSystem && run.held.node)
            LookPastThePageEnd(run, system);
        StoreWidths(run.held);
    }
    if (which == 0)
        textBlocks.MeasureAll();
}

void LayOutChangedSystems(int16_t firstMeasure, int16_t lastMeasure)
{
    if (!CurrentDocument || !CurrentView || !CurrentSettings || !CurrentStaves)
        return;
    ScoreHeader& header = CurrentDocument->header;
    ViewState& view = *CurrentView;
    const bool recording = CurrentPlaybackMode() == kRecording;
    // The linear view holds one system; recording makes systems as it goes.
    if (view.linearView || recording || firstMeasure < 0 || lastMeasure < firstMeasure) {
        LayOutPageSystems(0);
        return;
    }
    SystemNode* first = header.systemHead.next;
    if (!first)
        return;

    // The system holding the first changed measure, and the one before it.
    SystemNode* before = nullptr;
    SystemNode* start = first;
    while (start->next && start->firstMeasure + start->measureCount <= firstMeasure) {
        before = start;
        start = start->next;
    }

    LayoutRun run(header, recording);
    SetTheScene(run, view, first);
    // The flagged text blocks of every measure are measured after laying out:
    // they are noted on the walks the layout makes anyway.
    FlaggedTextBlocks textBlocks;
    run.textBlocks = &textBlocks;
    if (before) {
        run.previousSystem = before;
        CarryOverSystem(run.tables, before);
        // The next system's first measure decides again whether it announces a key change.
        before->flags &= static_cast<uint8_t>(~kSystemKeyChangeFollows);
        const int previous = start->firstMeasure - 1;
        run.previous = previous >= 0 ? DocumentMeasure(previous) : nullptr;
        if (run.previous) {
            const int32_t rightEnd = SpanOf(before).right - run.previous->attr.position;
            run.held = {previous, run.previous, rightEnd, StartWidthOf(run.previous),
                        rightEnd - StartWidthOf(run.previous) - BarlineRoom(run.previous, previous)};
        }
        NoteLineEndsFrom(run, start->firstMeasure);
    }
    run.current = run.previous ? MeterOf(run.previous) : Meter{};

    // The changed systems, then the following ones until one would start as
    // it did: from there on nothing changes, but its first measure still
    // decides the courtesy room at the end of the system before it. Laying
    // out moves records and adds none: the line marks of each measure are
    // found once.
    {
        LineMarkMemo lineMarks;
        for (SystemNode* system = start; system; run.previousSystem = system, system = system->next) {
            // A system starts as it did only after an unchanged measure: the
            // measure before it brings the time signature its first measure is
            // compared with.
            if (system != start && system->firstMeasure > lastMeasure + 1 && run.previous && run.previousSystem &&
                system->firstMeasure == run.previousSystem->firstMeasure + run.previousSystem->measureCount &&
                system->firstMeasure < header.measureCount && StartsAsLaidOut(run, system, run.previous->next)) {
                if (run.held.node)
                    LookPastThePageEnd(run, system);
                break;
            }
            if (!LayOutSystem(run, system))
                break;
        }
        StoreWidths(run.held);
    }
    textBlocks.MeasureAll();
}

int16_t GetGroupBraceWidth(const SystemNode* system, int firstRow, int lastRow)
{
    if (!system || !CurrentDocument || firstRow < 0 || lastRow < firstRow)
        return 0;
    const PageNode* page = PageAt(system->page);
    const SystemNode* s = page ? SystemAt(page->firstSystem) : system;
    const int systems = page ? page->systemCount : 1;
    int widest = 0;
    for (int k = 0; k < systems && s; ++k, s = s->next) {
        if (lastRow >= EntryCount(s))
            continue;
        // From the top of the first row to the bottom of the last: the row
        // distances of the shown rows below the first, and the last row's height.
        int height = StaffSizeTable[0][SizeCode(s->entries[lastRow].size)].height;
        for (int r = firstRow + 1; r <= lastRow; ++r)
            if (s->entries[r].flags & 1)
                height += s->entries[r].rowDistance;
        widest = std::max(widest, (7 * height + 48) / 96 + 2);
    }
    return static_cast<int16_t>(widest);
}

int16_t ComputeSystemIndent(const SystemNode* system)
{
    if (!system || !CurrentDocument || !CurrentStaves)
        return 0;
    const int entries = EntryCount(system);
    int widest[2] = {0, 0};
    int start[2] = {0, 0};
    int r = 0;
    for (int staff = 0; staff < CurrentDocument->header.staffCount && staff < kMaxStaves; ++staff) {
        const StaffRecord& record = CurrentStaves[staff];
        const int rows = std::clamp<int>(record.rows, 0, 4);
        for (int row = 0; row < rows; ++row, ++r) {
            const int size = SizeCode(r < entries ? system->entries[r].size : record.size[row]);
            for (int g = 0; g < 2; ++g) {
                const int nibble = (record.grouping[row] >> (4 * g)) & 0x0F;
                int width = 0;
                if (nibble & 1)
                    width = StaffSizeTable[0][size].lineSpace;
                if (nibble & 2) {
                    if (nibble & 8)
                        start[g] = r;
                    if (nibble & 4)
                        width = GetGroupBraceWidth(system, start[g], r);
                }
                widest[g] = std::max(widest[g], width);
            }
        }
    }
    return static_cast<int16_t>(widest[0] + widest[1]);
}

void MeasureStaffNames(int growOnly)
{
    if (!CurrentDocument || !CurrentStaves || !CurrentSettings)
        return;
    ScoreHeader& header = CurrentDocument->header;
    int names = 0;
    if (header.flags & kScoreShowsStaffNames) {
        wchar_t line[kMaxTextLineChars + 1];
        for (int staff = 0; staff < header.staffCount && staff < kMaxStaves; ++staff) {
            const wchar_t* name = CurrentStaves[staff].name;
            const size_t length = wcsnlen(name, sizeof CurrentStaves[staff].name / sizeof(wchar_t));
            for (size_t from = 0; from < length;) {
                size_t to = from;
                while (to < length && name[to] != L'\r' && name[to] != L'\n')
                    ++to;
                const size_t n = std::min(to - from, kMaxTextLineChars);
                if (n > 0) {
                    wmemcpy(line, name + from, n);
                    line[n] = 0;
                    TextLineMetrics metrics;
                    if (MeasureTextLine(CurrentSettings->staffNameStyle, line, &metrics))
                        names = std::max<int>(names, metrics.width);
                }
                from = to + 1;
            }
        }
        if (names != 0)
            names += 8;
    }
    int previousPage = -1;
    bool firstOfScore = true;
    for (SystemNode* s = header.systemHead.next; s; s = s->next) {
        int indent = ComputeSystemIndent(s);
        const bool firstOfPage = s->page != previousPage;
        previousPage = s->page;
        if ((header.flags & kScoreShowsStaffNames) && (firstOfScore || ((header.flags & kScoreStaffNamesEveryPage) && firstOfPage)))
            indent += names;
        if (EntryCount(s) > 0 && s->entries[0].size == 3)
            indent += 10;
        indent = std::min(indent, 32767);
        if (!growOnly || indent > s->leftIndent)
            s->leftIndent = static_cast<int16_t>(indent);
        firstOfScore = false;
    }
    LayOutPageSystems(0);
    header.modified = 1;
}

void UpdateSystemIndents()
{
    if (!CurrentDocument)
        return;
    bool changed = false;
    for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next) {
        const int16_t indent = ComputeSystemIndent(s);
        if (indent > s->leftIndent) {
            s->leftIndent = indent;
            changed = true;
        }
    }
    if (changed)
        LayOutPageSystems(0);
}
