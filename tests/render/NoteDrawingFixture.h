// What the note, beam and lyric drawing tests share: the characters a
// metafile writes with their fonts, note records, and a staff row set up as
// the page walk sets it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"


struct Glyph {
    wchar_t code;    // music glyphs as their code 0x20-0xFF, other characters as they are
    bool music;
    int x, y;
    int fontHeight;  // of the font selected when it was written (positive)
    std::wstring face;
};

// Every character the metafile writes, in drawing order, with the size and
// face of the font it was written in.
inline std::vector<Glyph> Written(const MetafileRecorder& rec)
{
    std::map<uint32_t, LOGFONTW> fonts;
    LOGFONTW current = {};
    std::vector<Glyph> out;
    for (const EmfRecord& r : rec.records()) {
        if (r.type == EMR_EXTCREATEFONTINDIRECTW)
            fonts[r.object] = r.font;
        if (r.type == EMR_SELECTOBJECT && fonts.count(r.object))
            current = fonts[r.object];
        if (r.type != EMR_EXTTEXTOUTW || r.index < rec.MarkIndex() || r.points.empty())
            continue;
        int x = r.points[0].x;
        for (wchar_t c : r.text) {
            const bool music = c >= 0xF000 && c <= 0xF0FF;
            out.push_back({music ? static_cast<wchar_t>(c - 0xF000) : c, music, x, int(r.points[0].y),
                           current.lfHeight < 0 ? -current.lfHeight : current.lfHeight, current.lfFaceName});
            x = -1;   // further characters of a run: their x is not checked
        }
    }
    return out;
}

// A record of a kind and length in voice 0 with its code, at x 40 and a staff position.
inline std::vector<uint8_t> PlacedRecord(uint8_t kind, uint8_t length, uint8_t code, int position)
{
    std::vector<uint8_t> record(length, 0);
    SetEventKindAndVoice(record.data(), kind, 0);
    record[3] = length;
    record[5] = code;
    SetEventX(record.data(), 40);
    record[12] = static_cast<uint8_t>(position);
    return record;
}

inline std::vector<uint8_t> NoteRecord(uint8_t code, int position, uint8_t stem = 0)
{
    std::vector<uint8_t> note = PlacedRecord(KindNote, kNoteLength, code, position);
    note[20] = stem;
    return note;
}

class NoteDrawing : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        SetZoomPercent(100);
        entry_ = FiveLineTestRow();
        SetRowDrawRow(&entry_);
        RowDrawState.contentLeft = 100;
        RowDrawState.measureLeft = 90;
        RowDrawState.contentWidth = 200;
        RowDrawState.firstContentX = 30;
        RowDrawState.systemRightX = 500;
        RowDrawState.nextLeftOffset = kLastMeasureOfSystem;
        PrintingFlag = 0;
    }
    void TearDown() override
    {
        PrintingFlag = 0;
        DragFeedbackFlag = 0;
        RenderFixture::TearDown();
    }

    // Draws with the row's music font selected, as the page walk does.
    template <typename Draw>
    std::vector<Glyph> Record(Draw draw, MetafileRecorder* keep = nullptr)
    {
        MetafileRecorder own;
        MetafileRecorder& rec = keep ? *keep : own;
        SetTextAlign(rec.dc(), TA_BASELINE | TA_LEFT);
        SetBkMode(rec.dc(), TRANSPARENT);
        SetStaffSizeMetrics(entry_.size, rec.dc());
        HFONT previous = SelectMusicFont(rec.dc(), StaffSizeMetrics.fontSize);
        SetStaffSizeMetrics(entry_.size, rec.dc());
        rec.Mark();
        const DcState before = DcState::Of(rec.dc());
        draw(rec.dc());
        DcState after = DcState::Of(rec.dc());
        after.position = before.position;   // lines may leave the pen where they end
        EXPECT_TRUE(after == before) << "the drawing changed the device context: " << before.Describe() << " -> "
                                     << after.Describe();
        SelectObject(rec.dc(), previous);
        rec.Finish();
        return Written(rec);
    }

    // Width of a music glyph at a size.
    static int Width(uint8_t code, int size)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(size), 0);
        const int width = GetGlyphWidth(dc, code);
        SelectObject(dc, previous);
        DeleteDC(dc);
        return width;
    }

    int F() const { return StaffSizeMetrics.fontSize; }
    int X() const { return ScaleX(100 + 40); }

    SystemStaffEntry entry_;
};

inline std::vector<Glyph> OfCode(const std::vector<Glyph>& glyphs, wchar_t code)
{
    std::vector<Glyph> out;
    for (const Glyph& g : glyphs)
        if (g.music && g.code == code)
            out.push_back(g);
    return out;
}

