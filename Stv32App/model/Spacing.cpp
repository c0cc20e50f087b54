// Spacing of the notes and rests inside measures: exact spacing (positions
// proportional to time) and engraver spacing (each duration claims its room),
// measure by measure, with the measure's event area rebuilt afterwards. This
// file runs the passes (model/SpacingPasses.h) over a range of measures and
// refits the systems to the new widths.

#include "model/SpacingPasses.h"

#include <algorithm>
#include <cstring>

#include "render/Render.h"

namespace SpacingPasses {

// Runs each measure of a range through the spacing passes: its events are collected into shared
// buffers, given positions, mapped to the measure's width and written back as a rebuilt event
// area. Exact spacing leaves out the two passes that displace voices and avoid collisions.
// Afterwards the measures are either refilled into systems by width or, if only their widths
// changed, the affected systems are laid out again. SpacingDC exists only while the measures are
// being spaced.
HDC SpacingDC = nullptr;

} // namespace SpacingPasses

using namespace SpacingPasses;

namespace {

void FreeSpacingBuffers(SpacingBuffers& buffers)
{
    FreeHeapBlock(buffers.list);
    FreeHeapBlock(buffers.work);
    FreeHeapBlock(buffers.voices);
    FreeHeapBlock(buffers.collisions);
    FreeHeapBlock(buffers.taken);
    FreeHeapBlock(buffers.lineMarkMeasures);
    buffers = SpacingBuffers{};
}

// Room of a system for measures: the printable width (or the linear view's)
// less the system's indents and 2 points on each side.
int32_t SystemAvailableWidth(const SystemNode* system)
{
    if (CurrentView && CurrentView->linearView)
        return CurrentView->secondOffset - system->rightIndent - 2 - (system->leftIndent + 6);
    const int32_t left = CurrentView ? CurrentView->pageFrame[0] : 0;
    const int32_t right = CurrentView ? CurrentView->pageFrame[2] : 0;
    // A frame from 40 to 600 with a left indent of 20 and a right one of 10 leaves 600 - 10 - 2 -
    // 62 = 526.
    return right - system->rightIndent - 2 - (system->leftIndent + left + 2);
}

} // namespace

void RefitMeasuresPerSystem(int16_t firstMeasure, int16_t lastMeasure)
{
    if (!CurrentDocument)
        return;
    const uint16_t oldCount = CurrentDocument->header.measureCount;
    // A negative room and no open system force the first measure to open one; systemIndex starts
    // one too low because it is raised there.
    int32_t room = -1;
    int32_t systemIndex = int32_t(MeasureToSystemIndex(firstMeasure)) - 1;
    SystemNode* system = nullptr;
    // The refill opens the system that holds the first measure, so it starts
    // at that system's first measure: the measures before it in the system
    // would otherwise be counted in the place of those after.
    int32_t start = firstMeasure;
    if (const SystemNode* holder = GetSystemNode(static_cast<int16_t>(systemIndex + 1)))
        if (holder->firstMeasure >= 0 && holder->firstMeasure < firstMeasure)
            start = holder->firstMeasure;
    for (int32_t m = start; m <= 32766; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        room -= node->attr.contentWidth;
        // A measure joins the open system while room stays at 0 or above. With 400 left, two
        // measures of 200 still fit and the one after them opens a new system.
        if (room >= 0 && system) {
            ++system->measureCount;
            continue;
        }
        // Past lastMeasure the loop only fills up the open system; it stops at the first measure
        // that does not fit.
        if (m > lastMeasure)
            break;
        ++systemIndex;
        SystemNode* next = GetSystemNode(static_cast<int16_t>(systemIndex));
        if (!next) {
            // With the systems used up, a page is added, and the measure list is then extended to
            // cover the total count of all systems.
            if (!InsertPage(CurrentDocument->header.pageCount, 0))
                break;
            RenumberSystemsAndPages();
            next = GetSystemNode(static_cast<int16_t>(systemIndex));
            int32_t total = 0;
            for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
                total += s->measureCount;
            if (!next || total <= 0 || !EnsureMeasure(static_cast<uint16_t>(std::min<int32_t>(total, 32767) - 1)))
                break;
        }
        system = next;
        system->firstMeasure = static_cast<int16_t>(m);
        system->measureCount = 1;
        const int32_t available = SystemAvailableWidth(system);
        // A system may be overfilled by 4 percent: 500 available counts as 520. A measure wider
        // than that still gets the system to itself, since room goes negative at once.
        room = available + available / 25 - node->attr.contentWidth;
    }
    // Measures the refill added past the old count start with a width of 108.
    for (int32_t m = oldCount; m < CurrentDocument->header.measureCount; ++m)
        if (MeasureNode* node = DocumentMeasure(m))
            node->attr.timeWidth = 108;
    ComputeMeasureWeights(firstMeasure, lastMeasure);
    RenumberSystemsAndPages();
    ReflowSystems();
    LayOutPageSystems(0);
    AdvanceBusyCursor();
}

void SpaceMeasures(int16_t firstStaff, int16_t lastStaff, int16_t firstMeasure, int16_t lastMeasure,
                   int16_t firstVoice, int16_t lastVoice, int32_t exact, int32_t adjustWidths,
                   int32_t adjustMeasuresPerSystem, int32_t lyrics)
{
    if (!CurrentDocument || CurrentDocument->header.measureCount <= 0)
        return;
    const int16_t lastIndex = static_cast<int16_t>(CurrentDocument->header.measureCount - 1);
    if (lastMeasure > lastIndex)
        lastMeasure = lastIndex;
    if (firstMeasure < 0)
        firstMeasure = 0;
    if (firstMeasure > lastMeasure)
        return;

    SpacingBuffers buffers{};
    buffers.list = static_cast<SpacingList*>(AllocHeapBlock(sizeof(SpacingList)));
    buffers.work = static_cast<SpacingWork*>(AllocHeapBlock(sizeof(SpacingWork)));
    buffers.voices = static_cast<VoiceTables*>(AllocHeapBlock(sizeof(VoiceTables)));
    buffers.collisions = static_cast<CollisionTables*>(AllocHeapBlock(sizeof(CollisionTables)));
    buffers.taken = static_cast<TakenRecord*>(AllocHeapBlock(sizeof(TakenRecord) * kMaxRecordsPerMeasure));
    buffers.lineMarkMeasures = static_cast<uint8_t*>(AllocHeapBlock(lastMeasure - firstMeasure + 1));
    // A single failed allocation ends the call before any measure is changed.
    if (!buffers.list || !buffers.work || !buffers.voices || !buffers.collisions || !buffers.taken ||
        !buffers.lineMarkMeasures) {
        LowMemoryFlag = 1;
        FreeSpacingBuffers(buffers);
        return;
    }
    memset(buffers.lineMarkMeasures, 0, static_cast<size_t>(lastMeasure - firstMeasure + 1));
    FindLineMarkMeasures(buffers.lineMarkMeasures, firstMeasure, lastMeasure);
    SpacingDC = CreateCompatibleDC(nullptr);
    const SpacingRange range{firstStaff, lastStaff, firstVoice, lastVoice, lyrics != 0};
    for (int16_t m = firstMeasure; m <= lastMeasure; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        // A measure that cannot be collected is passed over with LowMemoryFlag set; the loop goes
        // on to the next.
        if (CollectSpacingEvents(buffers, m, node, range)) {
            ResetSpacingState(buffers.work);
            buffers.work->lineMarksReach = buffers.lineMarkMeasures[m - firstMeasure] != 0;
            if (buffers.work->lineMarksReach)
                PrepareLineMarkSearch(&buffers.work->lineMarkSearch, m);
            if (!exact)
                DisplaceVoiceSeconds(buffers);
            ComputeSpacingPositions(buffers, m, node, exact != 0);
            if (!exact)
                AvoidCollisions(buffers);
            if (lyrics)
                AdjustForLyrics(buffers, m, node);
            // Positions are final only after this pass, and ApplySpacedMeasure copies them from
            // the list, so the order is fixed.
            MapSpacedPositions(buffers, m, node, exact != 0, adjustWidths != 0);
            ApplySpacedMeasure(buffers, m, node, adjustWidths != 0);
        } else {
            LowMemoryFlag = 1;
        }
        if (m != lastMeasure)
            AdvanceBusyCursor();
        // An int16_t cannot pass 32767, so with that as lastMeasure the loop's own condition would
        // never end it.
        if (m == 32767)
            break;
    }
    FreeSpacingBuffers(buffers);
    if (SpacingDC)
        DeleteDC(SpacingDC);
    SpacingDC = nullptr;

    // Refitting computes the weights and lays out the systems itself, so the narrower update below
    // is needed only without it. With neither flag set nothing is laid out here.
    if (adjustMeasuresPerSystem) {
        RefitMeasuresPerSystem(firstMeasure, lastMeasure);
        Notifications.invalidateScore();
    } else if (adjustWidths) {
        // The weights change in the systems of the spaced measures only.
        ComputeMeasureWeights(firstMeasure, lastMeasure);
        LayOutChangedSystems(firstMeasure, lastMeasure);
        Notifications.invalidateScore();
    }
}
