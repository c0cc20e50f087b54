// Byte images of the sequencer file's records. Each record is walked field by
// field by one routine that serves both the reader and the writer.
#include "files/SequencerFormat.h"

#include "common/ByteStream.h"

namespace {

// Stream is ByteReader or ByteWriter, so the call order here is the file layout in both
// directions: swapping two lines or changing a width shifts every later field. The widths must add
// up to kSequencerHeaderSize: 4 + 4 + 32, seven 16-bit fields (14), then 7 + 1 + 2 make 64.
template <typename Stream, typename Header>
void HeaderFields(Stream& io, Header& h)
{
    io.Bytes(h.signature, sizeof h.signature);
    io.U32(h.headerSize);
    io.Bytes(h.title, sizeof h.title);
    io.U16(h.version);
    io.U16(h.resolution);
    io.I16(h.sizeKB);
    io.U16(h.word46);
    io.U16(h.word48);
    io.U16(h.measureCount);
    io.I16(h.tempoPercent);
    // Unused bytes are carried through like any field, which keeps soloCount at offset 61 and lets
    // a header that is read and written again keep them.
    io.Bytes(h.unused54, sizeof h.unused54);
    io.U8(h.soloCount);
    io.Bytes(h.unused62, sizeof h.unused62);
}

// The size is passed on unchecked; for a section with a 56-byte track header it is 8 + 56 = 64.
template <typename Stream, typename Section>
void SectionFields(Stream& io, Section& s)
{
    io.Bytes(s.tag, sizeof s.tag);
    io.U32(s.size);
}

template <typename Stream, typename Track>
void TrackFields(Stream& io, Track& t)
{
    io.Bytes(t.name, sizeof t.name);
    io.U32(t.recordCount);
    io.Bytes(t.unused36, sizeof t.unused36);
    io.U8(t.flags);
    io.U8(t.channel);
    io.U8(t.program);
    io.U8(t.options);
    io.U8(t.bankMsb);
    io.U8(t.port);
    io.U8(t.gain);
    io.U8(t.device);
    io.Bytes(t.unused48, sizeof t.unused48);
}

// Takes the same 56 bytes as a staff track header and agrees with it up to offset 36, so name and
// recordCount sit at the same place in both; from there on the bytes mean different things.
template <typename Stream, typename Master>
void MasterHeaderFields(Stream& io, Master& m)
{
    io.Bytes(m.name, sizeof m.name);
    io.U32(m.recordCount);
    io.U16(m.unused36);
    io.U16(m.word38);
    io.U16(m.tempo);
    io.U16(m.unused42);
    io.U16(m.beatTicks);
    io.U16(m.measureTicks);
    io.U8(m.beats);
    io.U8(m.beatUnit);
    io.Bytes(m.unused50, sizeof m.unused50);
}

template <typename Stream, typename Record>
void MasterRecordFields(Stream& io, Record& r)
{
    // Signed here, while the master header and the tempo changes hold their tempo unsigned.
    io.I16(r.tempo);
    io.U16(r.unused2);
    io.U16(r.beatTicks);
    io.U16(r.measureTicks);
    io.U8(r.beats);
    io.U8(r.beatUnit);
    io.U8(r.unused10);
    io.U8(r.hasTempoChanges);
    io.Bytes(r.unused12, sizeof r.unused12);
}

// Time and status lie at the same offsets as in a message record, but this record is 10 bytes long
// and the other 6. Choosing the wrong one puts the reader 4 bytes off for the next event.
template <typename Stream, typename Note>
void NoteFields(Stream& io, Note& n)
{
    io.U16(n.time);
    io.U8(n.status);
    io.U8(n.pitch);
    io.U8(n.velocity);
    io.U8(n.release);
    io.U8(n.flags);
    io.U8(n.zero);
    io.U16(n.duration);
}

template <typename Stream, typename Message>
void MessageFields(Stream& io, Message& m)
{
    io.U16(m.time);
    io.U8(m.status);
    io.U8(m.data1);
    io.U8(m.data2);
    io.U8(m.zero);
}

// Reads a whole record into a copy and stores it only when every field was there.
template <typename Record, typename Walk>
bool ReadWhole(ByteReader& in, Record* out, size_t size, Walk walk)
{
    // The size is that of the file record, and must equal what walk consumes. With 3 bytes left
    // and a 10-byte note wanted, skipping 4 runs past the end, so a caller that tests only the
    // stream still sees the failure. A null out fails the same way.
    if (!out || in.Remaining() < size) {
        in.Skip(in.Remaining() + 1);   // marks the stream failed
        return false;
    }
    Record copy{};
    walk(in, copy);
    if (in.Failed())
        return false;
    *out = copy;
    return true;
}

template <typename Record, typename Walk>
bool WriteWhole(ByteWriter& out, const Record& record, Walk walk)
{
    // The field routines take a non-const reference because the reader assigns through it; the
    // copy lets the writer share them while the caller's record stays const.
    Record copy = record;
    walk(out, copy);
    // Room is not checked beforehand, so a record that does not fit is noticed only after the
    // walk.
    return !out.Failed();
}

} // namespace

bool ReadSequencerHeader(ByteReader& in, SequencerFileHeader* header)
{
    return ReadWhole(in, header, kSequencerHeaderSize,
                     [](ByteReader& io, SequencerFileHeader& h) { HeaderFields(io, h); });
}

bool WriteSequencerHeader(ByteWriter& out, const SequencerFileHeader& header)
{
    return WriteWhole(out, header, [](ByteWriter& io, SequencerFileHeader& h) { HeaderFields(io, h); });
}

bool ReadSequencerSectionHeader(ByteReader& in, SequencerSectionHeader* section)
{
    return ReadWhole(in, section, kSequencerSectionHeaderSize,
                     [](ByteReader& io, SequencerSectionHeader& s) { SectionFields(io, s); });
}

bool WriteSequencerSectionHeader(ByteWriter& out, const SequencerSectionHeader& section)
{
    return WriteWhole(out, section, [](ByteWriter& io, SequencerSectionHeader& s) { SectionFields(io, s); });
}

bool ReadSequencerTrackHeader(ByteReader& in, SequencerTrackHeader* track)
{
    return ReadWhole(in, track, kSequencerTrackHeaderSize,
                     [](ByteReader& io, SequencerTrackHeader& t) { TrackFields(io, t); });
}

bool WriteSequencerTrackHeader(ByteWriter& out, const SequencerTrackHeader& track)
{
    return WriteWhole(out, track, [](ByteWriter& io, SequencerTrackHeader& t) { TrackFields(io, t); });
}

bool WriteSequencerMasterHeader(ByteWriter& out, const SequencerMasterHeader& master)
{
    return WriteWhole(out, master, [](ByteWriter& io, SequencerMasterHeader& m) { MasterHeaderFields(io, m); });
}

bool ReadSequencerMasterRecord(ByteReader& in, SequencerMasterRecord* record)
{
    return ReadWhole(in, record, kSequencerMasterRecordSize,
                     [](ByteReader& io, SequencerMasterRecord& r) { MasterRecordFields(io, r); });
}

bool WriteSequencerMasterRecord(ByteWriter& out, const SequencerMasterRecord& record)
{
    return WriteWhole(out, record, [](ByteWriter& io, SequencerMasterRecord& r) { MasterRecordFields(io, r); });
}

// The end marker is not treated specially: an entry with time kSequencerListEnd is stored and
// returns true, so the caller has to test for it. All 4 bytes must be present, even for that last
// entry.
bool ReadSequencerTempoChange(ByteReader& in, SequencerTempoChange* change)
{
    return ReadWhole(in, change, kSequencerTempoChangeSize, [](ByteReader& io, SequencerTempoChange& c) {
        io.U16(c.time);
        io.U16(c.tempo);
    });
}

// Neither status nor the zero byte is checked here; the caller picks this reader or the message
// reader by looking at the status byte first, at offset 2 of the record.
bool ReadSequencerNoteRecord(ByteReader& in, SequencerNoteRecord* note)
{
    return ReadWhole(in, note, kSequencerNoteRecordSize,
                     [](ByteReader& io, SequencerNoteRecord& n) { NoteFields(io, n); });
}

bool WriteSequencerNoteRecord(ByteWriter& out, const SequencerNoteRecord& note)
{
    return WriteWhole(out, note, [](ByteWriter& io, SequencerNoteRecord& n) { NoteFields(io, n); });
}

bool ReadSequencerMessageRecord(ByteReader& in, SequencerMessageRecord* message)
{
    return ReadWhole(in, message, kSequencerMessageRecordSize,
                     [](ByteReader& io, SequencerMessageRecord& m) { MessageFields(io, m); });
}

bool WriteSequencerMessageRecord(ByteWriter& out, const SequencerMessageRecord& message)
{
    return WriteWhole(out, message, [](ByteWriter& io, SequencerMessageRecord& m) { MessageFields(io, m); });
}
