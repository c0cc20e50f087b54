// The defaults of a new document: header, staff table, texts and their styles,
// layout and playback defaults, view, print record and colours.

#include "model/ScoreModel.h"
#include "model/PlaybackDefaults.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "render/Render.h"

namespace {

// Gives an allocated document block the starting state of an empty score. InitNewDocument locks
// the block, zeroes it, points the Current globals at its parts and then runs the helpers, which
// fill those parts from the preference tables or from fixed numbers. The helpers leave out many
// fields that have to be zero, so they depend on that clearing and would leave old data behind in
// a block already used. The spacing and playback defaults are also reachable from outside, to
// reset those settings alone.
void CopyStyle(ScoreTextItem& item, const TextStyleRecord& style)
{
    item.font = style.font;
    item.size = style.size;
    item.style = style.style;
}

// Justification of the title elements: the score title is centred, the
// instructions stand left and the composer lines right.
uint16_t ElementJustification(int item)
{
    // The codes are 1 for centred, 0 for left and 2 for right. The comparisons depend on the item
    // indexes running title, instructions, composer, so a reordering of the items changes the
    // result.
    if (item < kInstructionsItem)
        return 1;
    if (item < kComposerItem)
        return 0;
    return 2;
}

// Measures the ascent and line height of a one-line header or footer item.
void MeasureItem(HDC dc, ScoreTextItem& item)
{
    // The font that was selected before is kept and put back below, so that the score font is no
    // longer in use when the caller deletes the device context.
    HFONT previous = SelectScoreFont(static_cast<int16_t>(item.font), dc,
                                     static_cast<int16_t>(item.size), item.style);
    TEXTMETRICW metrics;
    // When the metrics can't be read, baseline and line height keep the values they had, which is
    // zero in a new document.
    if (GetTextMetricsW(dc, &metrics)) {
        item.baseline = static_cast<uint16_t>(metrics.tmAscent);
        item.lineHeight = static_cast<uint16_t>(metrics.tmHeight + metrics.tmExternalLeading);
    }
    if (previous)
        SelectObject(dc, previous);
}

void InitTextItems(ScoreSettings& settings)
{
    for (int i = kHeader1Item; i <= kFooter2Item; ++i) {
        ScoreTextItem& item = settings.items[i];
        // Item i takes preference style kPrefTitle1 + i, so the preference styles must stay in the
        // same order as the text items.
        CopyStyle(item, PreferenceTextStyles[kPrefTitle1 + i]);
        item.atBottom = i >= kFooter1Item ? 1 : 0;
    }
    ScoreTextItem& header1 = settings.items[kHeader1Item];
    header1.text[0] = L'#';
    // No terminator is written: the text ends at the zero left by the clearing of the block.
    header1.text[1] = L'P';
    header1.justify = 2;
    header1.flip = 1;
    settings.items[kFooter1Item].justify = 2;
    settings.items[kFooter1Item].flip = 1;

    // A memory device context is enough to measure fonts, so no window is needed. If it can't be
    // made, the items keep zero metrics and the rest of the setup goes on.
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc) {
        SetTextAlign(dc, TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
        for (int i = kHeader1Item; i <= kFooter2Item; ++i)
            MeasureItem(dc, settings.items[i]);
        DeleteDC(dc);
    }

    settings.lyricStyle = PreferenceTextStyles[kPrefLyric];
    settings.chordStyle = PreferenceTextStyles[kPrefChord];
    settings.staffNameStyle = PreferenceTextStyles[kPrefStaff];
    settings.measureNumberStyle = PreferenceTextStyles[kPrefMeasure];
    settings.codaStyle = PreferenceTextStyles[kPrefCoda];
    settings.endingStyle = PreferenceTextStyles[kPrefEnding];
    settings.restNumberStyle = PreferenceTextStyles[kPrefRest];
    settings.tabNumberStyle = PreferenceTextStyles[kPrefTab];
    for (int i = 0; i < kScoreTextItems; ++i) {
        // Headers and footers got their style and justification above; going over them again would
        // do the style twice.
        if (i >= kHeader1Item && i <= kFooter2Item)
            continue;
        CopyStyle(settings.items[i], PreferenceTextStyles[kPrefTitle1 + i]);
        if (i < kHeader1Item)
            settings.items[i].justify = ElementJustification(i);
    }
}

void InitHeader(ScoreHeader& header)
{
    memcpy(header.signature, "SCOW", 4);
    header.headerSize = kScoreHeaderImageSize;
    header.version = kFormatVersion;
    header.ticksPerQuarter = kScoreTicksPerQuarter;
    // Keeps bit 1 of the preference and drops the others, so a stored 3 becomes 2 and a stored 1
    // becomes 0.
    header.numbering[0] = PreferenceMeasureNumbers[0] & 2;
    memcpy(header.numbering + 1, PreferenceMeasureNumbers + 1, 4);
    // Must follow the copy, which has just written the preference into bytes 1 to 4; byte 3 is
    // fixed at 1 whatever the preference says.
    header.numbering[3] = 1;
    header.flags = kScoreShowsStaffNames;
    header.options = PreferenceRestMask;
}

void InitStaffTable(StaffRecord* staves)
{
    staves[0].clef[0] = 0;
    staves[1].clef[1] = 1;
    for (int staff = 0; staff < kMaxStaves; ++staff) {
        StaffRecord& record = staves[staff];
        char id[8];
        snprintf(id, sizeof id, "TK%02d", staff);
        // Copies four characters without the terminator, so staff 7 gets the id TK07. The number
        // is padded to two digits to keep the id at that length.
        memcpy(record.chunkId, id, 4);
        record.length = sizeof(StaffRecord);
        record.tablature = PreferenceTablature;
        record.drumMap = -1;
    }
}

void InitTemplateMeasure(MeasureHead& head)
{
    MeasureAttributes& attr = head.node.attr;
    attr.capacity = 2;
    attr.tempo = 100;
    attr.timeSymbol = 0;
    attr.beatTicks = 240;
    // Four beats of 240 ticks make 960; change beats, beatTicks and measureTicks together.
    attr.measureTicks = 960;
    attr.beats = 4;
    attr.beatValue = 4;
    attr.weight = 200;
    // These two bytes take up the whole capacity of 2 set above.
    head.events[0] = 0xFF;
    head.events[1] = 0xFF;
}

void InitView(ViewState& view)
{
    view.newMeter[0] = 4;
    view.newMeter[1] = 4;
    view.caretNote[2] = 6;
    view.zoom = kNone16;
    view.previousZoom = kNone16;
    view.chosenPercent = 200;
    int16_t times = RequiredFaceIndexes[kFaceTimes];
    // The field is unsigned, so a negative index would turn into a large font number; it falls
    // back to 0 instead.
    view.textFont = times > 0 ? static_cast<uint16_t>(times) : 0;
    view.textSize = DefaultTextSize;
    // A position far outside the window, so that no real pixel matches it.
    view.caretPixel[0] = -1000;
    view.caretPixel[1] = -1000;
    view.chordFields[1] = 0;
}

void InitPrintRecord(ScoreDocument* doc)
{
    uint8_t* record = reinterpret_cast<uint8_t*>(DocumentPrintRecord(doc));
    size_t size = doc->printRecordSize;
    memset(record, 0, size);
    if (PrinterDeviceMode && size) {
        const void* source = GlobalLock(PrinterDeviceMode);
        if (source) {
            size_t available = GlobalSize(PrinterDeviceMode);
            // Copies the smaller of the two sizes: with 220 bytes available and a record of 156,
            // the first 156 are taken. A shorter source leaves the tail zero.
            memcpy(record, source, available < size ? available : size);
            GlobalUnlock(PrinterDeviceMode);
        }
    }
    // The scale takes two bytes, so the record must reach past both. memcpy is used because the
    // record is addressed as plain bytes.
    if (size >= kDevModeScaleOffset + 2) {
        const uint16_t scale = 100;
        memcpy(record + kDevModeScaleOffset, &scale, 2);
    }
    doc->header.printScale = 100;
}

void InitColors(ColorSettings& colors)
{
    colors = PreferenceColors;
}

} // namespace

void SetDefaultSpacingSettings(ScoreSettings& settings)
{
    settings.beamStemLength = PreferenceSpacing.beamStemLength;
    settings.beamThickness = PreferenceSpacing.beamThickness;
    settings.tieOffsetX = PreferenceSpacing.tieOffsetX;
    settings.tieOffsetY = PreferenceSpacing.tieOffsetY;
    settings.compressedRestWidth = PreferenceRestFill;
    settings.showHide = 0;
    for (int i = 0; i < 4; ++i)
        settings.measureSpacing[i] = PreferenceSpacing.measureSpacing[i];
}

// The order of the bytes is the layout of the settings from PlaybackVelocities on. The table isn't
// const, so the values used are those it holds at the time of the copy.
uint8_t DefaultPlaybackSettings[kPlaybackSettingsBytes] = {31, 43, 55, 67, 79, 91, 103, 115,
                                                           40, 64, 40, 20, 95, 75, 50, 255};

void SetDefaultPlaybackSettings(ScoreSettings& settings)
{
    memcpy(&settings.PlaybackVelocities[0], DefaultPlaybackSettings, kPlaybackSettingsBytes);
}

void InitNewDocument(int16_t slot)
{
    if (slot < 0 || slot >= kMaxDocuments || !DocumentSlots[slot])
        return;
    HGLOBAL block = DocumentSlots[slot];
    ScoreDocument* doc = static_cast<ScoreDocument*>(GlobalLock(block));
    if (!doc)
        return;

    // The size of the print record is stored inside the block about to be cleared, and it also
    // tells how far the block extends, so it is saved first and written back.
    uint16_t printSize = doc->printRecordSize;
    memset(doc, 0, kDocumentFixedSize + printSize);
    doc->printRecordSize = printSize;

    // The globals now refer to the new document, replacing whichever one was current. CurrentFile
    // becomes null because no file belongs to it yet.
    CurrentDocument = doc;
    CurrentStaves = doc->staves;
    CurrentFileSlot = &doc->file;
    CurrentFile = nullptr;
    CurrentView = &doc->view;
    CurrentTextPool = &doc->textPool;
    CurrentColors = &doc->colors;
    CurrentSettings = &doc->settings;

    InitTextItems(doc->settings);
    SetDefaultSpacingSettings(doc->settings);
    SetDefaultPlaybackSettings(doc->settings);
    InitHeader(doc->header);
    InitStaffTable(doc->staves);
    InitTemplateMeasure(doc->header.measureHead);
    InitView(doc->view);
    doc->header.printRecord = DocumentPrintRecord(doc);
    InitPrintRecord(doc);
    InitColors(doc->colors);

    GlobalUnlock(block);
}
