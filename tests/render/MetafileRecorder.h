// Records drawing into an enhanced metafile and reads the records back, so
// that tests can check what was drawn where: glyphs with their points, lines,
// polygons, Beziers, arcs, paths, blends, and the pens, brushes and fonts
// made, selected and deleted.
//
// Wine records GDI+ drawing on a metafile context as GDI: a Bezier or an
// ellipse outline as EMR_POLYDRAW16, a filled polygon as a path ended by
// EMR_FILLPATH, a translucent fill as EMR_ALPHABLEND; plain GDI's Bezier is
// EMR_POLYBEZIER16.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct EmfRecord {
    DWORD type = 0;
    size_t index = 0;                 // position in the metafile
    std::vector<POINT> points;        // poly records, MOVETOEX/LINETO, a text's reference point, an arc's ends
    std::vector<uint8_t> pointTypes;  // EMR_POLYDRAW(16): PT_MOVETO, PT_BEZIERTO ...
    RECT box = {};                    // arc, ellipse and rectangle boxes; blit and blend destinations
    std::wstring text;                // EMR_EXTTEXTOUTW
    uint32_t object = 0;              // handle index created, selected or deleted (stock: high bit set)
    uint32_t style = 0;               // pen or brush style
    int width = 0;                    // pen width
    COLORREF color = 0;               // pen, brush, text or background colour
    LOGFONTW font = {};               // EMR_EXTCREATEFONTINDIRECTW
};

// Name of a record type for messages ("EMR_POLYBEZIER16", or the number).
std::string EmfRecordName(DWORD type);

class MetafileRecorder {
public:
    // A metafile context referring to the screen, its frame the given size
    // in screen pixels.
    explicit MetafileRecorder(int width = 1000, int height = 1000);
    ~MetafileRecorder();
    MetafileRecorder(const MetafileRecorder&) = delete;
    MetafileRecorder& operator=(const MetafileRecorder&) = delete;

    HDC dc() const { return dc_; }
    // Records a marker (a GDI comment) between what a test sets up and what
    // it checks; after Finish, the index of the first marker (0 without one).
    void Mark();
    size_t MarkIndex() const;
    // Ends the recording and reads it; every record whose bytes are not all
    // there is dropped and counted as damaged.
    const std::vector<EmfRecord>& Finish();
    const std::vector<EmfRecord>& records() const { return records_; }
    size_t damaged() const { return damaged_; }

    std::vector<const EmfRecord*> Of(DWORD type) const;
    int Count(DWORD type) const;
    // Records from `from` on: the objects created there and not deleted by
    // the end (pens, brushes, fonts the drawing made and forgot).
    int CreatedNotDeleted(size_t from = 0) const;
    // One line per record, for failure messages.
    std::string Dump() const;

private:
    HDC dc_ = nullptr;
    HENHMETAFILE metafile_ = nullptr;
    std::vector<EmfRecord> records_;
    size_t damaged_ = 0;
};

// Reads the records of a metafile's bytes (exposed for reading a metafile
// kept elsewhere); damaged records are skipped and counted.
std::vector<EmfRecord> ReadEmfRecords(const std::vector<uint8_t>& bytes, size_t* damaged);

// A glyph of the music font drawn: its code and the text record's reference point.
struct MusicGlyph {
    uint8_t code;
    int x, y;
};
// The music glyphs the text records hold from the marker on, in drawing order.
std::vector<MusicGlyph> MusicGlyphs(const MetafileRecorder& rec);
