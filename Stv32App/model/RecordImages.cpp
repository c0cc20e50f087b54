// Byte images of the document records that score files store: the header, the
// staff records, the score settings, the colours and the measure template.
// Each record is walked field by field by one routine that serves both the
// reader and the writer, so the two can never disagree on the layout.

#include "model/ScoreModel.h"

#include "common/ByteStream.h"

namespace {

// Pointer slots of the header are meaningless outside the running program:
// written as zero, skipped when read.
bool Opaque4(ByteWriter& out) { return out.U32(0); }
// Overload resolution picks the form by stream type, so a walker calls Opaque4(io) without knowing
// its direction, and both directions move on by the same four bytes. Walkers ignore the result;
// WriteImage and ReadImage test Failed() after the walk.
bool Opaque4(ByteReader& in) { return in.Skip(4); }

// The count is in characters, not bytes, and every slot is stored, including those after a
// terminating null, so the fields that follow keep fixed offsets. Each character passes through a
// 16-bit local that both streams accept. The assignment back matters only when reading; when
// writing it changes nothing but the copy made by WriteImage.
template <typename Stream>
void Text16(Stream& io, wchar_t* text, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint16_t c = static_cast<uint16_t>(text[i]);
        io.U16(c);
        text[i] = static_cast<wchar_t>(c);
    }
}

template <typename Stream>
void TextStyle(Stream& io, TextStyleRecord& style)
{
    io.U16(style.font);
    io.U16(style.size);
    io.U16(style.style);
    io.U16(style.word4);
    io.U16(style.word5);
}

// Bytes 6 to 59 of a measure header. The next pointer and the capacity in front of them are left
// to the caller: Header stores them itself, while WriteMeasureAttributesImage leaves them out.
template <typename Stream>
void MeasureTemplate(Stream& io, MeasureAttributes& a)
{
    io.I16(a.tempo);
    io.U8(a.timeSymbol);
    io.U8(a.unused9);
    io.U16(a.beatTicks);
    io.U16(a.measureTicks);
    io.U8(a.beats);
    io.U8(a.beatValue);
    io.U8(a.unused16);
    io.I8(a.leftOffset);
    io.U8(a.leftBarline);
    io.U8(a.rightBarline);
    io.U8(a.flags);
    io.U8(a.endingPasses);
    io.I16(a.contentWidth);
    io.Bytes(a.endingDisplay, sizeof a.endingDisplay);
    io.I32(a.position);
    io.U16(a.weight);
    io.Bytes(a.coda, sizeof a.coda);
    io.U16(a.extraMeasures);
    io.U16(a.timeWidth);
    io.Bytes(a.endingText, sizeof a.endingText);
    io.Bytes(a.unused44, sizeof a.unused44);
}

// A system node from its byte 6 to its byte 31 (the entry pointer).
template <typename Stream>
void SystemFields(Stream& io, SystemNode& s)
{
    io.U16(s.page);
    io.I16(s.leftIndent);
    io.I16(s.y);
    io.I16(s.rightIndent);
    io.Bytes(s.unused14, sizeof s.unused14);
    io.I16(s.firstMeasure);
    io.I16(s.measureCount);
    io.Bytes(s.unused20, sizeof s.unused20);
    io.U8(s.flags);
    io.Bytes(s.unused23, sizeof s.unused23);
    Opaque4(io);                                  // 28: entry pointer
}

// The fields must add up to sizeof(SystemStaffEntry), because ReadSystemNodeImage uses that size
// to work out how many bytes the entries need. A field added to only one of the two breaks that
// check.
template <typename Stream>
void SystemEntry(Stream& io, SystemStaffEntry& e)
{
    io.U8(e.size);
    io.U8(e.clef);
    io.U8(e.key);
    io.U8(e.pageRow);
    io.I8(e.chordLine);
    io.U8(e.unused5);
    io.U8(e.flags);
    io.U8(e.kind);
    io.U8(e.staffRow);
    io.U8(e.index);
    io.I16(e.lineSpace);
    io.Bytes(e.unused12, sizeof e.unused12);
    io.I16(e.lyricLine);
    io.I16(e.rowDistance);
    io.I16(e.top);
    io.I16(e.bottom);
    for (int8_t& line : e.verseLine)
        io.I8(line);
}

// A page node from its byte 6 to its end (byte 31).
template <typename Stream>
void PageFields(Stream& io, PageNode& p)
{
    io.U16(p.firstSystem);
    io.U16(p.systemCount);
    io.Bytes(p.unused10, sizeof p.unused10);
    io.U16(p.shownRows);
    io.Bytes(p.unused20, sizeof p.unused20);
}

// The call order is the file layout, so moving, adding or resizing a field shifts everything after
// it. The numbers at the line ends are byte offsets in the image and serve as checkpoints.
template <typename Stream>
void Header(Stream& io, ScoreHeader& h)
{
    io.Bytes(h.signature, sizeof h.signature);
    io.U32(h.headerSize);
    io.Bytes(h.scoreTitle, sizeof h.scoreTitle);
    io.U16(h.version);
    io.U16(h.sizeKB);
    io.U16(h.ticksPerQuarter);
    io.U16(h.systemCount);
    io.U16(h.pageCount);
    io.U8(h.staffCount);
    io.U8(h.rowCount);
    io.U16(h.measureCount);
    io.U8(h.unused54);
    io.U8(h.soloCount);
    io.Bytes(h.numbering, sizeof h.numbering);
    io.U8(h.flags);
    io.U8(h.modified);
    io.U8(h.options);

    // Each embedded head takes 32 bytes: a 4-byte pointer slot, a 2-byte size and 26 bytes of
    // fields. That leads from 64 to 96 for the page head and to 128 for the measure head. The
    // stored slot stays four bytes whatever the size of a pointer in memory.
    SystemNode& s = h.systemHead;                 // 64
    Opaque4(io);
    io.U16(s.size);
    SystemFields(io, s);

    PageNode& p = h.pageHead;                     // 96
    Opaque4(io);
    io.U16(p.size);
    PageFields(io, p);

    // 128 plus the pointer slot and the capacity gives 134; the 54 template bytes end at 188, the
    // events at 190, the print record slot at 194, and the print scale closes the image at 196.
    MeasureHead& m = h.measureHead;               // 128
    Opaque4(io);
    io.U16(m.node.attr.capacity);
    MeasureTemplate(io, m.node.attr);             // 134
    io.Bytes(m.events, sizeof m.events);          // 188

    Opaque4(io);                                  // 190: print record pointer
    io.U16(h.printScale);                         // 194
}

// The name is stored at its full array size however short the text is. chunkId and length pass
// through as plain data: how far the walk goes does not depend on length.
template <typename Stream>
void Staff(Stream& io, StaffRecord& s)
{
    io.Bytes(s.chunkId, sizeof s.chunkId);
    io.U32(s.length);
    Text16(io, s.name, sizeof s.name / sizeof s.name[0]);
    io.U8(s.unused2056);
    io.I8(s.rows);
    io.U8(s.breakBarlines);
    io.U8(s.flags);
    io.U8(s.startKey);
    io.I8(s.transpose);
    io.U8(s.solo);
    io.U8(s.port);
    io.Bytes(s.grouping, sizeof s.grouping);
    io.Bytes(s.clef, sizeof s.clef);
    io.Bytes(s.size, sizeof s.size);
    io.Bytes(s.channel, sizeof s.channel);
    io.Bytes(s.program, sizeof s.program);
    io.Bytes(s.gain, sizeof s.gain);
    io.Bytes(s.device, sizeof s.device);
    io.Bytes(s.bankMsb, sizeof s.bankMsb);
    io.Bytes(s.bankLsb, sizeof s.bankLsb);
    io.Bytes(s.reverb, sizeof s.reverb);
    io.Bytes(s.pan, sizeof s.pan);
    io.U8(s.kind);
    io.U8(s.midiFlags);
    io.I8(s.drumMap);
    io.U8(s.nameAlign);
    io.I16(s.nameX);
    io.I16(s.nameY);
    io.U16(s.tablature.strings);
    io.Bytes(s.tablature.pitch, sizeof s.tablature.pitch);
}

template <typename Stream>
void TextItem(Stream& io, ScoreTextItem& t)
{
    io.U16(t.unused0);
    io.U16(t.baseline);
    io.Bytes(t.unused4, sizeof t.unused4);
    io.U16(t.width);
    io.U16(t.font);
    io.U16(t.size);
    io.U16(t.style);
    io.U16(t.justify);
    io.U16(t.lineHeight);
    io.U8(t.atBottom);
    io.U8(t.flip);
    io.I16(t.firstPage);
    io.I16(t.pageOffset);
    io.Bytes(t.unused26, sizeof t.unused26);
    Text16(io, t.text, sizeof t.text / sizeof t.text[0]);
}

// Offsets can be checked against the unused field's name: with beamStemLength at 21190,
// tabNumberStyle falls at 21210, pageSetup at 21220 and PlaybackVelocities at 21222. The 16
// playback bytes then end at 21237, numberingOption takes 21238, and unused21240 follows.
template <typename Stream>
void Settings(Stream& io, ScoreSettings& s)
{
    for (ScoreTextItem& item : s.items)
        TextItem(io, item);
    TextStyle(io, s.lyricStyle);
    TextStyle(io, s.chordStyle);
    TextStyle(io, s.staffNameStyle);
    TextStyle(io, s.measureNumberStyle);
    TextStyle(io, s.codaStyle);
    TextStyle(io, s.endingStyle);
    TextStyle(io, s.restNumberStyle);
    io.I16(s.beamStemLength);
    io.I16(s.beamThickness);
    io.I16(s.tieOffsetX);
    io.I16(s.tieOffsetY);
    io.I16(s.compressedRestWidth);
    io.U16(s.showHide);
    for (int16_t& spacing : s.measureSpacing)
        io.I16(spacing);
    TextStyle(io, s.tabNumberStyle);
    io.U16(s.pageSetup);
    io.Bytes(s.PlaybackVelocities, sizeof s.PlaybackVelocities);
    io.U8(s.HairpinChange);
    io.U8(s.PlaybackFlags);
    io.U8(s.StrongAccentAdd);
    io.U8(s.LightAccentAdd);
    io.Bytes(s.ArticulationPercent, sizeof s.ArticulationPercent);
    io.U8(s.HumanizeVelocities);
    io.U16(s.numberingOption);
    io.Bytes(s.unused21240, sizeof s.unused21240);
}

template <typename Stream>
void Colors(Stream& io, ColorSettings& c)
{
    io.Bytes(c.choice, sizeof c.choice);
    for (COLORREF& colour : c.custom) {
        // COLORREF is an unsigned long on Windows, a different type from uint32_t even at equal
        // size, so a reference to one cannot bind to the other. The local bridges them in both
        // directions.
        uint32_t value = colour;
        io.U32(value);
        colour = value;
    }
}

// Runs a walker over a copy for writing, so the record itself is never touched.
template <typename Record, typename Walker>
bool WriteImage(ByteWriter& out, const Record& record, Walker walk)
{
    // The walkers take a non-const record because the same code also reads. The copy is shallow,
    // so its pointers still lead to the original's data; no walker follows them.
    Record copy = record;
    walk(out, copy);
    // One test after the walk covers all its fields. Bytes written before a failure stay in the
    // stream.
    return !out.Failed();
}

// Reads into a copy and stores it only when the whole image was there.
template <typename Record, typename Walker>
bool ReadImage(ByteReader& in, Record* record, Walker walk)
{
    // Starting from the present record rather than an empty one keeps what the walk does not read,
    // such as pointers, a node's size or a measure's capacity, when the copy is stored back.
    Record copy = *record;
    walk(in, copy);
    // A failed read leaves the record alone, but the reader may already have moved on.
    if (in.Failed())
        return false;
    *record = copy;
    return true;
}

} // namespace

bool WriteScoreHeaderImage(ByteWriter& out, const ScoreHeader& header)
{
    return WriteImage(out, header, Header<ByteWriter>);
}

bool ReadScoreHeaderImage(ByteReader& in, ScoreHeader* header)
{
    return ReadImage(in, header, Header<ByteReader>);
}

bool WriteStaffRecordImage(ByteWriter& out, const StaffRecord& staff)
{
    return WriteImage(out, staff, Staff<ByteWriter>);
}

bool ReadStaffRecordImage(ByteReader& in, StaffRecord* staff)
{
    return ReadImage(in, staff, Staff<ByteReader>);
}

bool WriteScoreSettingsImage(ByteWriter& out, const ScoreSettings& settings)
{
    return WriteImage(out, settings, Settings<ByteWriter>);
}

bool ReadScoreSettingsImage(ByteReader& in, ScoreSettings* settings)
{
    return ReadImage(in, settings, Settings<ByteReader>);
}

bool WriteColorSettingsImage(ByteWriter& out, const ColorSettings& colors)
{
    return WriteImage(out, colors, Colors<ByteWriter>);
}

bool ReadColorSettingsImage(ByteReader& in, ColorSettings* colors)
{
    return ReadImage(in, colors, Colors<ByteReader>);
}

// Uses the same walker as the header's template at byte 134, so a change to MeasureTemplate alters
// both stored forms.
bool WriteMeasureAttributesImage(ByteWriter& out, const MeasureAttributes& attr)
{
    return WriteImage(out, attr, MeasureTemplate<ByteWriter>);
}

bool ReadMeasureAttributesImage(ByteReader& in, MeasureAttributes* attr)
{
    return ReadImage(in, attr, MeasureTemplate<ByteReader>);
}

bool WritePageNodeImage(ByteWriter& out, const PageNode& page)
{
    return WriteImage(out, page, PageFields<ByteWriter>);
}

bool ReadPageNodeImage(ByteReader& in, PageNode* page)
{
    return ReadImage(in, page, PageFields<ByteReader>);
}

// entryCount is not stored, so the reader has to learn it elsewhere. system.entries must hold at
// least that many entries.
bool WriteSystemNodeImage(ByteWriter& out, const SystemNode& system, size_t entryCount)
{
    if (!WriteImage(out, system, SystemFields<ByteWriter>))
        return false;
    for (size_t i = 0; i < entryCount; ++i)
        if (!WriteImage(out, system.entries[i], SystemEntry<ByteWriter>))
            return false;
    return true;
}

// The caller provides system->entries with room for entryCount entries beforehand; the pointer
// survives the node's own read because SystemFields skips its slot.
bool ReadSystemNodeImage(ByteReader& in, SystemNode* system, size_t entryCount)
{
    // ReadImage is all or nothing for one record only, so the size of the node and its entries is
    // checked together before anything is stored. With 3 entries of 30 bytes, 26 + 90 = 116 bytes
    // must remain.
    if (in.Remaining() < kSystemNodeStoredSize - 6 + entryCount * sizeof(SystemStaffEntry))
        return false;
    if (!ReadImage(in, system, SystemFields<ByteReader>))
        return false;
    for (size_t i = 0; i < entryCount; ++i)
        if (!ReadImage(in, &system->entries[i], SystemEntry<ByteReader>))
            return false;
    return true;
}
