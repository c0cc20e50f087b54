// The pieces of a native score file, written in order at the file's current
// position: header, staff table, page and system chunks, measure chunks and
// the tagged sections. Every record goes through its byte image; nothing is
// written straight from memory except the event areas, which are byte-exact
// little-endian records already.

#include "files/ScoreFiles.h"
#include "files/ScoreFormat.h"

#include <cstring>
#include <cwchar>

#include "common/ByteStream.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// A zeroed process-heap block that lives as long as its scope.
class Scratch {
public:
    // A size of zero, or one that does not fit the allocator's signed 32-bit count, leaves Data()
    // null without asking for memory. Callers therefore test Data() before use, and handle a
    // legitimately empty block before they get here.
    explicit Scratch(size_t size)
        : m_size(size), m_data(size && size < 0x7FFFFFFF ? static_cast<uint8_t*>(AllocHeapBlock(int32_t(size))) : nullptr)
    {
    }
    ~Scratch() { FreeHeapBlock(m_data); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    size_t m_size;
    uint8_t* m_data;
};

// Gives 0, the failure result of the writers here, so that a caller can set the status and leave
// in one statement.
int Fail(uint16_t status)
{
    FileStatus = status;
    return 0;
}

// Writes count bytes; 1, or 0 with the write's status in FileStatus.
int Put(CFile* file, const void* data, size_t count)
{
    // The file call takes a 32-bit count; a larger one would be cut by the cast and only part of
    // the data written.
    if (count > 0xFFFFFFFFu)
        return Fail(kFileInvalidData);
    FileStatus = file->WriteFileBytes(static_cast<uint32_t>(count), data, nullptr);
    return FileStatus == kFileOk;
}

// Writes what a ByteWriter filled in a scratch block.
int PutWritten(CFile* file, const Scratch& scratch, const ByteWriter& out, size_t count)
{
    // The writer may have gone past count, in which case only the first count bytes are stored.
    // Falling short is an error, since the rest of the block would go out as zeros.
    if (out.Failed() || out.Position() < count)
        return Fail(kFileInvalidData);
    return Put(file, scratch.Data(), count);
}

// A frame is the tag followed by the size of what comes after it; the frame's own bytes are not
// counted in size.
int PutFrame(CFile* file, uint32_t tag, uint32_t size)
{
    uint8_t frame[kFrameSize];
    ByteWriter out(frame, sizeof frame);
    out.U32(tag);
    out.U32(size);
    return Put(file, frame, sizeof frame);
}

// A null fontUse means that the caller gathers no fonts. Otherwise the array needs one byte for
// each of the FontListCount fonts; an index beyond the list is ignored, and a negative count is
// taken as an empty list.
void MarkFont(uint8_t* fontUse, uint32_t font)
{
    if (fontUse && font < uint32_t(FontListCount > 0 ? FontListCount : 0))
        fontUse[font] = 1;
}

// The fonts of the styles that the runs of a pool record use.
void MarkStyledTextFonts(uint8_t* fontUse, const uint8_t* record)
{
    // The record's length stands in the word before it. The record holds the run count, the style
    // count, four bytes per run with the style index in the second word, then six bytes per style
    // beginning with the font. With 2 runs and 1 style the styles start at 4 + 4 * 2 = 12, and the
    // record needs at least 18 bytes.
    const size_t length = EvU16(record, -2);
    if (length < 4)
        return;
    const size_t runs = EvU16(record, 0);
    const size_t styles = EvU16(record, 2);
    const size_t stylesAt = 4 + 4 * runs;
    if (stylesAt + 6 * styles > length)
        return;
    for (size_t r = 0; r < runs; ++r) {
        const size_t style = EvU16(record, int(4 + 4 * r + 2));
        if (style < styles)
            MarkFont(fontUse, EvU16(record, int(stylesAt + 6 * style)));
    }
}

// The fonts that the live records of an event area name: their own text
// style, and the styles of a text block's styled text.
void MarkEventFonts(uint8_t* fontUse, const uint8_t* area, size_t capacity)
{
    // EventRecordAt gives the length of the record at this offset, and zero ends the walk. The
    // length is also the step to the next record.
    for (size_t at = 0; size_t length = EventRecordAt(area, capacity, at); at += length) {
        const uint8_t* r = area + at;
        if (EventDeleted(r))
            continue;
        // A text block's own style is translated on reading like its runs'
        // styles: its face must be named too.
        if (const int style = EventStyleOffset(r))
            MarkFont(fontUse, EvU16(r, style));
        // As with the style above, an offset of zero means that this kind of record has no such
        // field.
        if (const int pool = EventPoolIndexOffset(r)) {
            if (const uint8_t* record = TextPoolRecord(EvU16(r, pool)))
                MarkStyledTextFonts(fontUse, record);
        }
    }
}

} // namespace

int WriteScoreHeader(CFile* file)
{
    uint8_t image[kScoreHeaderImageSize];
    ByteWriter out(image, sizeof image);
    if (!WriteScoreHeaderImage(out, CurrentDocument->header))
        return Fail(kFileInvalidData);
    // The image buffer and the stored header have separate sizes: the whole image is built, but
    // just its first kScoreHeaderFileSize bytes are written.
    return Put(file, image, kScoreHeaderFileSize);
}

int WriteStaffTable(CFile* file)
{
    const size_t staves = CurrentDocument->header.staffCount;
    if (staves > kMaxStaves)
        return Fail(kFileInvalidData);
    // Leaving early matters: a Scratch of size zero has no data and would be reported as out of
    // memory below.
    if (staves == 0)
        return 1;
    Scratch block(staves * kStaffRecordSize);
    if (!block.Data())
        return Fail(kFileOutOfMemory);
    ByteWriter out(block.Data(), block.Size());
    for (size_t s = 0; s < staves; ++s)
        WriteStaffRecordImage(out, CurrentStaves[s]);
    return PutWritten(file, block, out, block.Size());
}

int WritePageAndSystemChunks(CFile* file)
{
    const ScoreHeader& header = CurrentDocument->header;
    const PageNode* page = header.pageHead.next;
    // The header's counts, not the ends of the lists, decide how many nodes are written. A list
    // shorter than its count fails as invalid data, and nodes beyond the count are left out.
    for (unsigned i = 0; i < header.pageCount; ++i, page = page->next) {
        if (!page)
            return Fail(kFileInvalidData);
        uint8_t chunk[kFrameSize + kPageChunkSize];
        ByteWriter out(chunk, sizeof chunk);
        out.U32(kTagPage);
        out.U32(kPageChunkSize);
        WritePageNodeImage(out, *page);
        if (out.Failed() || out.Position() != sizeof chunk)
            return Fail(kFileInvalidData);
        if (!Put(file, chunk, sizeof chunk))
            return 0;
    }

    const SystemNode* system = header.systemHead.next;
    for (unsigned i = 0; i < header.systemCount; ++i, system = system->next) {
        // A system node's size must be its fixed part plus a whole number of entries. Otherwise
        // the division below would drop the remainder and the image would not match the size given
        // in the frame.
        if (!system || system->size < kSystemEntriesAt || (system->size - kSystemEntriesAt) % kSystemEntrySize)
            return Fail(kFileInvalidData);
        const size_t entries = (system->size - kSystemEntriesAt) / kSystemEntrySize;
        if (entries && !system->entries)
            return Fail(kFileInvalidData);
        // The first kNodeStoredFrom bytes of a node are not stored, so they are taken off the size
        // that the frame announces.
        const uint32_t size = system->size - kNodeStoredFrom;
        Scratch chunk(kFrameSize + size);
        if (!chunk.Data())
            return Fail(kFileOutOfMemory);
        ByteWriter out(chunk.Data(), chunk.Size());
        out.U32(kTagSystem);
        out.U32(size);
        WriteSystemNodeImage(out, *system, entries);
        if (!PutWritten(file, chunk, out, chunk.Size()))
            return 0;
    }
    return 1;
}

// Besides writing the measures, this marks in fontUse the fonts their events name.
// WriteFontSection saves only marked faces, so it has to run after this and after
// WriteTitleSection, with the same array.
int WriteMeasureChunks(CFile* file, uint8_t* fontUse)
{
    const ScoreHeader& header = CurrentDocument->header;
    // Chunks are gathered in one block and written a block at a time; a
    // chunk larger than the block is written on its own.
    constexpr size_t kBatch = 256 * 1024;
    Scratch batch(kBatch);
    if (!batch.Data())
        return Fail(kFileOutOfMemory);
    size_t filled = 0;
    MeasureNode* measure = header.measureHead.node.next;
    for (unsigned i = 0; i < header.measureCount; ++i, measure = measure->next) {
        // Every measure holds at least its end marker.
        if (!measure || measure->attr.capacity < kMinEventCapacity)
            return Fail(kFileInvalidData);
        const size_t capacity = measure->attr.capacity;
        const size_t size = kFrameSize + kMeasureAttributesFileSize + capacity;
        // The batch is written out when the next chunk would not fit. With 260000 bytes gathered
        // and a chunk of 3000, the sum of 263000 passes 262144, so the 260000 go to the file and
        // the chunk starts at 0. A chunk that fills the block exactly still goes in.
        if (filled + size > kBatch) {
            if (filled && !Put(file, batch.Data(), filled))
                return 0;
            filled = 0;
        }
        // Stays empty unless the chunk is larger than the batch. In that case the batch was
        // already written out above, so the measures keep their order in the file.
        Scratch single(size > kBatch ? size : 0);
        uint8_t* chunk = size > kBatch ? single.Data() : batch.Data() + filled;
        if (!chunk)
            return Fail(kFileOutOfMemory);
        ByteWriter out(chunk, size);
        out.U32(kTagMeasure);
        // The size given here is the event area alone; the attributes between the frame and the
        // events are not counted in it.
        out.U32(static_cast<uint32_t>(capacity));
        WriteMeasureAttributesImage(out, measure->attr);
        out.Bytes(MeasureEvents(measure), capacity);
        if (out.Failed() || out.Position() < size)
            return Fail(kFileInvalidData);
        if (size > kBatch) {
            if (!Put(file, chunk, size))
                return 0;
        } else {
            filled += size;
        }
        AdvanceBusyCursor();
        MarkEventFonts(fontUse, MeasureEvents(measure), capacity);
    }
    // What the last flush left in the batch is written here; without this the final measures would
    // be missing.
    return filled ? Put(file, batch.Data(), filled) : 1;
}

int WritePrintSection(CFile* file)
{
    ScoreDocument* doc = CurrentDocument;
    const size_t size = doc->printRecordSize;
    // A score without a print record gets no section at all, not even an empty frame.
    if (size == 0)
        return 1;
    Scratch record(size);
    if (!record.Data())
        return Fail(kFileOutOfMemory);
    // The scale is changed in a copy, so the document's own record stays as it is.
    memcpy(record.Data(), DocumentPrintRecord(doc), size);
    // The record carries the score's print percent in its scale field.
    if (size >= kDevModeScaleOffset + 2) {
        ByteWriter scale(record.Data() + kDevModeScaleOffset, 2);
        scale.U16(doc->header.printScale);
    }
    return PutFrame(file, kTagPrintRecord, static_cast<uint32_t>(size)) && Put(file, record.Data(), size);
}

int WriteTitleSection(CFile* file, uint8_t* fontUse)
{
    const ScoreSettings& settings = *CurrentSettings;
    Scratch image(sizeof(ScoreSettings));
    if (!image.Data())
        return Fail(kFileOutOfMemory);
    ByteWriter out(image.Data(), image.Size());
    WriteScoreSettingsImage(out, settings);
    if (!PutFrame(file, kTagSettings, kSettingsSectionSize) || !PutWritten(file, image, out, kSettingsSectionSize))
        return 0;

    for (const ScoreTextItem& item : settings.items)
        MarkFont(fontUse, item.font);
    // These styles name fonts that need not occur in any measure. A style left out of this list
    // would have its face saved as an empty name, unless something else marks the same font.
    const TextStyleRecord* styles[] = {&settings.lyricStyle,         &settings.chordStyle, &settings.staffNameStyle,
                                       &settings.measureNumberStyle, &settings.codaStyle,  &settings.endingStyle,
                                       &settings.restNumberStyle,    &settings.tabNumberStyle};
    for (const TextStyleRecord* style : styles)
        MarkFont(fontUse, style->font);
    return 1;
}

int WriteTextSection(CFile* file)
{
    const TextPool& pool = *CurrentTextPool;
    const size_t total = pool.total > 0 ? size_t(pool.total) : 0;
    if (total && !pool.items)
        return Fail(kFileInvalidData);
    uint8_t head[kTextPoolHeadSize];
    ByteWriter out(head, sizeof head);
    out.U16(pool.changed);
    out.U16(pool.count);
    out.I32(static_cast<int32_t>(total));
    // Unlike a measure's frame, this size covers the head as well as the pool's bytes.
    if (!PutFrame(file, kTagTextPool, static_cast<uint32_t>(total + kTextPoolHeadSize)) ||
        !Put(file, head, sizeof head))
        return 0;
    return total ? Put(file, pool.items, total) : 1;
}

// Stores one NUL-terminated name of 16-bit characters for each font in the list. An unmarked font
// still gets its NUL, so a name's place remains the font's index: of fonts A, B and C with only A
// and C marked, the section holds A, an empty name, and C. With a null fontUse all the names are
// empty.
int WriteFontSection(CFile* file, const uint8_t* fontUse)
{
    const size_t fonts = FontList && FontListCount > 0 ? size_t(FontListCount) : 0;
    const size_t faceChars = sizeof(LOGFONTW::lfFaceName) / sizeof(wchar_t);
    // Room for every face name with its NUL.
    Scratch names(fonts ? fonts * 2 * faceChars : 1);
    if (!names.Data())
        return Fail(kFileOutOfMemory);
    ByteWriter out(names.Data(), names.Size());
    if (fonts) {
        if (GlobalSize(FontList) < fonts * sizeof(LOGFONTW))
            return Fail(kFileInvalidData);
        const auto* list = static_cast<const LOGFONTW*>(GlobalLock(FontList));
        if (!list)
            return Fail(kFileOutOfMemory);
        for (size_t f = 0; f < fonts; ++f) {
            if (fontUse && fontUse[f]) {
                const wchar_t* face = list[f].lfFaceName;
                // Stops one character short of the field's size, so a face name without a NUL is
                // not read past its end and the NUL written below always has room.
                for (size_t c = 0; c + 1 < faceChars && face[c]; ++c)
                    out.U16(static_cast<uint16_t>(face[c]));
            }
            out.U16(0);
        }
        GlobalUnlock(FontList);
    }
    const size_t length = out.Position();
    if (!PutFrame(file, kTagFonts, static_cast<uint32_t>(length)))
        return 0;
    return length ? PutWritten(file, names, out, length) : 1;
}

int WriteColorSection(CFile* file)
{
    uint8_t image[kColorSectionSize];
    ByteWriter out(image, sizeof image);
    if (!WriteColorSettingsImage(out, *CurrentColors))
        return Fail(kFileInvalidData);
    return PutFrame(file, kTagColors, kColorSectionSize) && Put(file, image, sizeof image);
}

int WriteDrumSection(CFile* file)
{
    // A count above the limit is treated as no maps. The frame is written even then, with size
    // zero.
    const unsigned count = DrumMapList.count > kMaxDrumMapList ? 0 : DrumMapList.count;
    if (!PutFrame(file, kTagDrumMaps, count * kDrumSectionEntrySize))
        return 0;
    if (!count)
        return 1;
    Scratch entry(kDrumSectionEntrySize);
    if (!entry.Data())
        return Fail(kFileOutOfMemory);
    for (unsigned i = 0; i < count; ++i) {
        const int number = DrumMapList.numbers[i];
        // The table must reach past the wanted map: number 3 needs room for 4 maps.
        if (number >= DrumMapCount || !DrumMapTable || GlobalSize(DrumMapTable) < (number + 1) * sizeof(DrumMap))
            return Fail(kFileInvalidData);
        LoadDrumMap(number);
        ByteWriter out(entry.Data(), entry.Size());
        const DrumNameBlock* names = DrumNameTable;
        // The name table holds one map's names at a time. loadedMap tells whether, after the call
        // above, they are the names of this map and not of another.
        if (names && names->loadedMap == number) {
            out.U16(names->loadedMap);
            for (wchar_t c : names->mapName)
                out.U16(static_cast<uint16_t>(c));
            for (const auto& name : names->noteNames)
                for (wchar_t c : name)
                    out.U16(static_cast<uint16_t>(c));
        } else {
            // No names could be had: the map's number and empty names.
            out.U16(static_cast<uint16_t>(number));
            // The map's number has already taken two bytes of the name block, so the DrumMap that
            // follows lands at the same offset in both cases.
            out.Zeros(kDrumNameBlockSize - 2);
        }
        const auto* maps = static_cast<const DrumMap*>(GlobalLock(DrumMapTable));
        if (!maps)
            return Fail(kFileOutOfMemory);
        out.Bytes(&maps[number], sizeof(DrumMap));
        GlobalUnlock(DrumMapTable);
        if (!PutWritten(file, entry, out, entry.Size()))
            return 0;
    }
    return 1;
}

// Also refreshes the rectangle in the window table when the window exists. If it does not, the
// rectangle last kept there is written, and zeros if the document index lies outside the table.
int WriteWindowSection(CFile* file)
{
    const ViewState& view = *CurrentView;
    WindowEntry* entry = CurrentDocumentIndex < kMaxDocuments ? &WindowTable[CurrentDocumentIndex] : nullptr;
    HWND window = entry ? entry->window : nullptr;
    if (window && IsWindow(window)) {
        // The window's place in the frame's client area becomes its saved rectangle.
        RECT rect;
        HWND client = WindowTable[kMdiClientWindow].window ? WindowTable[kMdiClientWindow].window : GetParent(window);
        if (GetWindowRect(window, &rect)) {
            // The rectangle is converted from screen coordinates as two points, its top left and
            // bottom right corners.
            MapWindowPoints(HWND_DESKTOP, client, reinterpret_cast<POINT*>(&rect), 2);
            entry->rect[0] = rect.left;
            entry->rect[1] = rect.top;
            entry->rect[2] = rect.right;
            entry->rect[3] = rect.bottom;
        }
    }
    const int32_t none[4] = {};
    const int32_t* rect = entry ? entry->rect : none;

    uint8_t content[kWindowSectionSize];
    ByteWriter out(content, sizeof content);
    out.U16(view.caretMeasure);
    out.U16(view.singleVoiceMode ? view.currentVoice : 0);
    out.U16(static_cast<uint16_t>(view.linearView));
    out.U16(view.zoom);
    // The file takes each pair vertical first: a rectangle kept as left 10, top 20, right 300,
    // bottom 400 is written as 20, 10, 400, 300. The page frame's pairs are swapped in the same
    // way.
    out.I32(rect[1]);
    out.I32(rect[0]);
    out.I32(rect[3]);
    out.I32(rect[2]);
    out.I32(view.pageFrame[1]);
    out.I32(view.pageFrame[0]);
    out.I32(view.pageFrame[3]);
    out.I32(view.pageFrame[2]);
    out.U16(window && IsZoomed(window) ? 1 : 0);
    if (out.Failed() || out.Position() != sizeof content)
        return Fail(kFileInvalidData);
    return PutFrame(file, kTagWindow, kWindowSectionSize) && Put(file, content, sizeof content);
}
