/*
 * Records GDI drawing into an enhanced metafile in memory and turns its bytes into a list of
 * decoded records that tests can search. Drawing goes to the metafile's device context; Finish
 * closes it, reads the bytes back and fills the record list, so the queries find nothing before
 * Finish has run. A mark, stored as a comment record, separates setup from the drawing under test.
 * Every field is checked against its record's size before it is read, and records that fail are
 * counted as damaged and left out.
 */
#include "MetafileRecorder.h"

#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace {

// Puts the number together byte by byte, lowest first, so the position need not be aligned.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
// For the compact records with 16-bit coordinates; the cast restores the sign, so the bytes FE FF
// give -2.
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Decodes one record of `size` bytes; false when its fields run past it.
bool Decode(const uint8_t* r, size_t size, EmfRecord& out)
{
    // Offsets count from the start of the record, whose first 8 bytes are its type and size, so a
    // field ending at byte n needs has(n).
    auto has = [size](size_t bytes) { return bytes <= size; };
    auto rect = [&](size_t at) { return RECT{I32(r + at), I32(r + at + 4), I32(r + at + 8), I32(r + at + 12)}; };
    switch (out.type) {
    case EMR_EXTTEXTOUTW: {
        if (!has(76))
            return false;
        out.points.push_back(POINT{I32(r + 36), I32(r + 40)});
        const uint32_t chars = U32(r + 44), offset = U32(r + 48);
        // The order matters: offset is compared first, so size - offset cannot wrap below zero.
        // With a size of 84 and text at 76, 4 characters just fit in the 8 bytes left and 5 are
        // refused.
        if (chars > size || offset > size || size - offset < size_t(chars) * 2)
            return false;
        for (uint32_t i = 0; i < chars; ++i)
            out.text.push_back(static_cast<wchar_t>(r[offset + 2 * i] | r[offset + 2 * i + 1] << 8));
        return true;
    }
    case EMR_MOVETOEX:
    case EMR_LINETO:
        if (!has(16))
            return false;
        out.points.push_back(POINT{I32(r + 8), I32(r + 12)});
        return true;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
    case EMR_POLYDRAW16: {
        // 28 bytes are the type and size (8), the bounding box (16) and the point count (4); the
        // points follow.
        if (!has(28))
            return false;
        out.box = rect(8);
        const uint32_t count = U32(r + 24);
        const bool draw = out.type == EMR_POLYDRAW16;
        // A point takes 4 bytes, and PolyDraw adds one type byte for each: 3 points need 12 bytes,
        // or 15 with their types.
        if (count > size || size - 28 < size_t(count) * (draw ? 5 : 4))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            out.points.push_back(POINT{I16(r + 28 + 4 * i), I16(r + 30 + 4 * i)});
        // The type bytes come after the whole point array: for 3 points they lie at 40 to 42.
        if (draw)
            out.pointTypes.assign(r + 28 + 4 * count, r + 28 + 5 * count);
        return true;
    }
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYDRAW: {
        if (!has(28))
            return false;
        out.box = rect(8);
        const uint32_t count = U32(r + 24);
        const bool draw = out.type == EMR_POLYDRAW;
        // The same layout with 32-bit coordinates, so 8 bytes a point, or 9 with the type.
        if (count > size || size - 28 < size_t(count) * (draw ? 9 : 8))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            out.points.push_back(POINT{I32(r + 28 + 8 * i), I32(r + 32 + 8 * i)});
        if (draw)
            out.pointTypes.assign(r + 28 + 8 * count, r + 28 + 9 * count);
        return true;
    }
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
        if (!has(40))
            return false;
        out.box = rect(8);
        // The two points after the box give the directions in which the curve starts and ends;
        // they need not lie on it.
        out.points.push_back(POINT{I32(r + 24), I32(r + 28)});
        out.points.push_back(POINT{I32(r + 32), I32(r + 36)});
        return true;
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
        if (!has(24))
            return false;
        out.box = rect(8);
        return true;
    case EMR_BITBLT:
    case EMR_ALPHABLEND:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
        if (!has(40))
            return false;
        // StretchDIBits keeps its target size in another place of the record, so only the corner
        // is taken and right and bottom stay 0. The others store width and height, which are
        // turned into edges: left 10 and width 5 give right 15.
        if (out.type == EMR_STRETCHDIBITS)
            out.box = RECT{I32(r + 24), I32(r + 28), 0, 0};
        else
            out.box = RECT{I32(r + 24), I32(r + 28), I32(r + 24) + I32(r + 32), I32(r + 28) + I32(r + 36)};
        return true;
    case EMR_CREATEPEN:
        if (!has(28))
            return false;
        out.object = U32(r + 8);
        out.style = U32(r + 12);
        out.width = I32(r + 16);
        // The pen's width is stored as a point whose y is not used, so the colour comes at 24 and
        // not at 20.
        out.color = U32(r + 24);
        return true;
    case EMR_EXTCREATEPEN:
        if (!has(44))
            return false;
        out.object = U32(r + 8);
        // Four fields about an optional bitmap stand between the handle and the pen's description,
        // which therefore begins at 28.
        out.style = U32(r + 28);
        out.width = I32(r + 32);
        out.color = U32(r + 40);
        return true;
    case EMR_CREATEBRUSHINDIRECT:
        if (!has(24))
            return false;
        out.object = U32(r + 8);
        out.style = U32(r + 12);
        out.color = U32(r + 16);
        return true;
    case EMR_EXTCREATEFONTINDIRECTW:
        if (!has(12 + sizeof(LOGFONTW)))
            return false;
        out.object = U32(r + 8);
        memcpy(&out.font, r + 12, sizeof(LOGFONTW));
        // Ends the face name even when the record's bytes carry no zero.
        out.font.lfFaceName[LF_FACESIZE - 1] = 0;
        return true;
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEPALETTE:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
        if (!has(12))
            return false;
        out.object = U32(r + 8);
        return true;
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
        if (!has(12))
            return false;
        out.color = U32(r + 8);
        return true;
    // Other types are accepted without fields, so they still appear in the list with their type
    // and index.
    default:
        return true;
    }
}

// Lists the records that put an object into the metafile's handle table, the counterparts of
// EMR_DELETEOBJECT when leftovers are counted.
bool Creates(DWORD type)
{
    switch (type) {
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string EmfRecordName(DWORD type)
{
    static const std::map<DWORD, const char*> names = {
        {EMR_HEADER, "EMR_HEADER"}, {EMR_POLYBEZIER, "EMR_POLYBEZIER"}, {EMR_POLYGON, "EMR_POLYGON"},
        {EMR_POLYLINE, "EMR_POLYLINE"}, {EMR_POLYBEZIERTO, "EMR_POLYBEZIERTO"}, {EMR_POLYLINETO, "EMR_POLYLINETO"},
        {EMR_EOF, "EMR_EOF"}, {EMR_SETMAPMODE, "EMR_SETMAPMODE"}, {EMR_SETBKMODE, "EMR_SETBKMODE"},
        {EMR_SETPOLYFILLMODE, "EMR_SETPOLYFILLMODE"}, {EMR_SETROP2, "EMR_SETROP2"},
        {EMR_SETTEXTALIGN, "EMR_SETTEXTALIGN"}, {EMR_SETTEXTCOLOR, "EMR_SETTEXTCOLOR"},
        {EMR_SETBKCOLOR, "EMR_SETBKCOLOR"}, {EMR_MOVETOEX, "EMR_MOVETOEX"},
        {EMR_INTERSECTCLIPRECT, "EMR_INTERSECTCLIPRECT"}, {EMR_SAVEDC, "EMR_SAVEDC"},
        {EMR_RESTOREDC, "EMR_RESTOREDC"}, {EMR_SETWORLDTRANSFORM, "EMR_SETWORLDTRANSFORM"},
        {EMR_MODIFYWORLDTRANSFORM, "EMR_MODIFYWORLDTRANSFORM"}, {EMR_SELECTOBJECT, "EMR_SELECTOBJECT"},
        {EMR_CREATEPEN, "EMR_CREATEPEN"}, {EMR_CREATEBRUSHINDIRECT, "EMR_CREATEBRUSHINDIRECT"},
        {EMR_DELETEOBJECT, "EMR_DELETEOBJECT"}, {EMR_ELLIPSE, "EMR_ELLIPSE"}, {EMR_RECTANGLE, "EMR_RECTANGLE"},
        {EMR_ARC, "EMR_ARC"}, {EMR_CHORD, "EMR_CHORD"}, {EMR_PIE, "EMR_PIE"}, {EMR_LINETO, "EMR_LINETO"},
        {EMR_ARCTO, "EMR_ARCTO"}, {EMR_POLYDRAW, "EMR_POLYDRAW"}, {EMR_SETARCDIRECTION, "EMR_SETARCDIRECTION"},
        {EMR_BEGINPATH, "EMR_BEGINPATH"}, {EMR_ENDPATH, "EMR_ENDPATH"}, {EMR_CLOSEFIGURE, "EMR_CLOSEFIGURE"},
        {EMR_FILLPATH, "EMR_FILLPATH"}, {EMR_STROKEANDFILLPATH, "EMR_STROKEANDFILLPATH"},
        {EMR_STROKEPATH, "EMR_STROKEPATH"}, {EMR_SELECTCLIPPATH, "EMR_SELECTCLIPPATH"},
        {EMR_GDICOMMENT, "EMR_GDICOMMENT"}, {EMR_FILLRGN, "EMR_FILLRGN"}, {EMR_FRAMERGN, "EMR_FRAMERGN"},
        {EMR_INVERTRGN, "EMR_INVERTRGN"}, {EMR_PAINTRGN, "EMR_PAINTRGN"},
        {EMR_EXTSELECTCLIPRGN, "EMR_EXTSELECTCLIPRGN"}, {EMR_BITBLT, "EMR_BITBLT"},
        {EMR_STRETCHBLT, "EMR_STRETCHBLT"}, {EMR_STRETCHDIBITS, "EMR_STRETCHDIBITS"},
        {EMR_EXTCREATEFONTINDIRECTW, "EMR_EXTCREATEFONTINDIRECTW"}, {EMR_EXTTEXTOUTW, "EMR_EXTTEXTOUTW"},
        {EMR_POLYBEZIER16, "EMR_POLYBEZIER16"}, {EMR_POLYGON16, "EMR_POLYGON16"},
        {EMR_POLYLINE16, "EMR_POLYLINE16"}, {EMR_POLYBEZIERTO16, "EMR_POLYBEZIERTO16"},
        {EMR_POLYLINETO16, "EMR_POLYLINETO16"}, {EMR_POLYDRAW16, "EMR_POLYDRAW16"},
        {EMR_CREATEMONOBRUSH, "EMR_CREATEMONOBRUSH"}, {EMR_CREATEDIBPATTERNBRUSHPT, "EMR_CREATEDIBPATTERNBRUSHPT"},
        {EMR_EXTCREATEPEN, "EMR_EXTCREATEPEN"}, {EMR_ALPHABLEND, "EMR_ALPHABLEND"},
        {EMR_SETMITERLIMIT, "EMR_SETMITERLIMIT"}, {EMR_SETLAYOUT, "EMR_SETLAYOUT"},
        {EMR_SETSTRETCHBLTMODE, "EMR_SETSTRETCHBLTMODE"}, {EMR_SETBRUSHORGEX, "EMR_SETBRUSHORGEX"},
        {EMR_SETWINDOWEXTEX, "EMR_SETWINDOWEXTEX"}, {EMR_SETWINDOWORGEX, "EMR_SETWINDOWORGEX"},
        {EMR_SETVIEWPORTEXTEX, "EMR_SETVIEWPORTEXTEX"}, {EMR_SETVIEWPORTORGEX, "EMR_SETVIEWPORTORGEX"},
    };
    // A type missing from the table is named by its number, for example EMR_1000.
    auto found = names.find(type);
    return found != names.end() ? found->second : "EMR_" + std::to_string(type);
}

// Walks from record to record by their stored sizes until the end record, a size that cannot be
// right, or fewer than 8 bytes left.
std::vector<EmfRecord> ReadEmfRecords(const std::vector<uint8_t>& bytes, size_t* damaged)
{
    std::vector<EmfRecord> records;
    size_t bad = 0;
    size_t at = 0;
    // `at` never passes the end, because each size is checked against the bytes left before it is
    // added; the unsigned subtraction cannot wrap.
    while (bytes.size() - at >= 8) {
        const uint8_t* r = bytes.data() + at;
        const uint32_t size = U32(r + 4);
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at) {
            ++bad;   // the rest cannot be walked
            break;
        }
        EmfRecord record;
        record.type = U32(r);
        // The index is the place in the returned list, so a damaged record leaves no gap in the
        // numbering.
        record.index = records.size();
        const bool end = record.type == EMR_EOF;
        if (Decode(r, size, record))
            records.push_back(std::move(record));
        else
            ++bad;
        // A record whose fields fail but whose size is good is stepped over, and the walk goes on
        // behind it.
        at += size;
        if (end)
            break;
    }
    if (damaged)
        *damaged = bad;
    return records;
}

MetafileRecorder::MetafileRecorder(int width, int height)
{
    HDC screen = GetDC(nullptr);
    // The frame is in 0.01 mm.
    const int mmX = GetDeviceCaps(screen, HORZSIZE), mmY = GetDeviceCaps(screen, VERTSIZE);
    // Pixels are converted with the screen's own size: 800 pixels on a screen 2000 pixels and 500
    // mm wide give 800 * 50000 / 2000 = 20000, which is 200 mm.
    const int pxX = GetDeviceCaps(screen, HORZRES), pxY = GetDeviceCaps(screen, VERTRES);
    const RECT frame = {0, 0, MulDiv(width, mmX * 100, pxX), MulDiv(height, mmY * 100, pxY)};
    // Without a file name the metafile is kept in memory.
    dc_ = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ReleaseDC(nullptr, screen);
}

MetafileRecorder::~MetafileRecorder()
{
    // A recorder that was never finished still has an open context; closing it yields the handle
    // that must be deleted.
    if (dc_)
        DeleteEnhMetaFile(CloseEnhMetaFile(dc_));
    if (metafile_)
        DeleteEnhMetaFile(metafile_);
}

// Drawing must be over by now, as the context is gone afterwards. A second call just reads the
// same metafile again, which replaces the records and ends the life of pointers returned by Of.
const std::vector<EmfRecord>& MetafileRecorder::Finish()
{
    if (dc_) {
        metafile_ = CloseEnhMetaFile(dc_);
        dc_ = nullptr;
    }
    records_.clear();
    if (!metafile_)
        return records_;
    // The first call, without a buffer, only asks for the size.
    const UINT size = GetEnhMetaFileBits(metafile_, 0, nullptr);
    std::vector<uint8_t> bytes(size);
    if (size && GetEnhMetaFileBits(metafile_, size, bytes.data()) == size)
        records_ = ReadEmfRecords(bytes, &damaged_);
    return records_;
}

// The pointers lead into the recorder's own list, so they last only until the next Finish or the
// recorder's end.
std::vector<const EmfRecord*> MetafileRecorder::Of(DWORD type) const
{
    std::vector<const EmfRecord*> found;
    for (const EmfRecord& r : records_)
        if (r.type == type)
            found.push_back(&r);
    return found;
}

// Has no effect once Finish has closed the context.
void MetafileRecorder::Mark()
{
    static const BYTE kMarker[4] = {'m', 'a', 'r', 'k'};
    if (dc_)
        GdiComment(dc_, sizeof kMarker, kMarker);
}

// Takes the first comment record, whatever its contents. Without one it returns 0, so a caller
// then considers the recording from its start.
size_t MetafileRecorder::MarkIndex() const
{
    for (const EmfRecord& r : records_)
        if (r.type == EMR_GDICOMMENT)
            return r.index;
    return 0;
}

int MetafileRecorder::Count(DWORD type) const { return static_cast<int>(Of(type).size()); }

// Handle numbers can be used again after a deletion, so a set follows which are live at the
// moment. Deleting an object created before `from` changes nothing, as it was never entered.
int MetafileRecorder::CreatedNotDeleted(size_t from) const
{
    std::set<uint32_t> live;
    for (const EmfRecord& r : records_) {
        if (r.index < from)
            continue;
        if (Creates(r.type))
            live.insert(r.object);
        else if (r.type == EMR_DELETEOBJECT)
            live.erase(r.object);
    }
    return static_cast<int>(live.size());
}

std::string MetafileRecorder::Dump() const
{
    std::ostringstream out;
    for (const EmfRecord& r : records_) {
        out << r.index << ' ' << EmfRecordName(r.type);
        for (const POINT& p : r.points)
            out << " (" << p.x << ',' << p.y << ')';
        if (r.object)
            out << " #" << r.object;
        // Only the text's length is printed, since symbol characters would not be readable.
        if (!r.text.empty())
            out << " text of " << r.text.size();
        out << '\n';
    }
    return out.str();
}

// Symbol fonts are addressed in the range F000 to F0FF, so F071 becomes glyph 0x71 and ordinary
// text is left out. Characters written by one call share that call's reference point.
std::vector<MusicGlyph> MusicGlyphs(const MetafileRecorder& rec)
{
    std::vector<MusicGlyph> out;
    for (const EmfRecord* r : rec.Of(EMR_EXTTEXTOUTW)) {
        if (r->index < rec.MarkIndex() || r->points.empty())
            continue;
        for (wchar_t c : r->text)
            if (c >= 0xF000 && c <= 0xF0FF)
                out.push_back({static_cast<uint8_t>(c - 0xF000), int(r->points[0].x), int(r->points[0].y)});
    }
    return out;
}
