// The font list built again (the score window's message 1039): every font
// index the score stores follows the table of new indexes, so that each text
// stays on its face; an index the table does not hold takes the default text
// font.

#include "TextEditFixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

class DocumentFonts : public TextEditFixture {};

// Opens a record of the kind in measure 0 with a font and size in its style.
// The size word tells the records apart.
uint8_t* AddStyled(uint8_t kind, uint8_t code, size_t extra, uint16_t font, uint16_t size)
{
    uint8_t bytes[256] = {};
    const size_t length = MakeEventRecord(bytes, sizeof bytes, kind, code, 0, 0, 0, extra);
    if (!length)
        return nullptr;
    const int style = EventStyleOffset(bytes);
    if (style) {
        SetEvU16(bytes, style, font);
        SetEvU16(bytes, style + 2, size);
    }
    uint8_t* event = OpenEventSpace(0, 0, static_cast<uint16_t>(length));
    if (event)
        memcpy(event, bytes, length);
    return event;
}

TEST_F(DocumentFonts, APermutedTableKeepsEveryTextOnItsFace)
{
    // New index by old index: Times and Tahoma change places, 3 moves to 0.
    const std::vector<uint16_t> table = {3, kTestTahoma, kTestTimes, 0};
    const uint16_t outside = 9;
    const uint16_t fallback = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTimes]);

    ScoreSettings& settings = *CurrentSettings;
    settings.items[0].font = kTestTimes;
    settings.items[19].font = kTestTahoma;
    settings.lyricStyle.font = kTestTahoma;
    settings.chordStyle.font = 3;
    settings.endingStyle.font = kTestTimes;
    settings.restNumberStyle.font = outside;
    settings.tabNumberStyle.font = kTestTahoma;

    const std::vector<uint8_t> text =
        BuildRecord({{0, 0}, {3, 1}}, {{kTestTimes, 12, 0}, {kTestTahoma, 10, 1}}, u"one two");
    const uint16_t pooled = TextPoolAdd(text.data(), text.size());
    ASSERT_NE(pooled, 0xFFFF);

    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t code;
        size_t extra;
        uint16_t font;
    };
    const Case cases[] = {
        {"text block", KindMark, kMarkTextBlock, 0, kTestTimes},
        {"metronome mark", KindMark, kMarkMetronome, 0, kTestTahoma},
        {"MIDI event mark", KindMark, kMarkMidiEvent, 0, 3},
        {"syllable", KindLyric, 0, 8, kTestTahoma},
        {"syllable in a font the table lacks", KindLyric, 0, 8, outside},
    };
    for (const Case& c : cases) {
        uint8_t* event = AddStyled(c.kind, c.code, c.extra, c.font, static_cast<uint16_t>(20 + (&c - cases)));
        ASSERT_NE(event, nullptr) << c.name;
        if (c.code == kMarkTextBlock)
            SetTextBlockPoolIndex(event, pooled);
    }

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, table.size() * sizeof(uint16_t));
    memcpy(GlobalLock(block), table.data(), table.size() * sizeof(uint16_t));
    GlobalUnlock(block);
    SendMessageW(score_, kMsgFontsRemapped, reinterpret_cast<WPARAM>(block), 0);
    GlobalFree(block);

    auto mapped = [&](uint16_t font) { return font < table.size() ? table[font] : fallback; };
    EXPECT_EQ(settings.items[0].font, mapped(kTestTimes));
    EXPECT_EQ(settings.items[19].font, mapped(kTestTahoma));
    EXPECT_EQ(settings.lyricStyle.font, mapped(kTestTahoma));
    EXPECT_EQ(settings.chordStyle.font, mapped(3));
    EXPECT_EQ(settings.endingStyle.font, mapped(kTestTimes));
    EXPECT_EQ(settings.restNumberStyle.font, fallback);
    EXPECT_EQ(settings.tabNumberStyle.font, mapped(kTestTahoma));

    // Each record found by its size.
    MeasureNode* measure = DocumentMeasure(0);
    const uint8_t* area = MeasureEvents(measure);
    for (const Case& c : cases) {
        const uint16_t size = static_cast<uint16_t>(20 + (&c - cases));
        const uint8_t* found = nullptr;
        for (size_t at = 0, n; (n = EventRecordAt(area, measure->attr.capacity, at)) != 0; at += n) {
            const uint8_t* r = area + at;
            const int style = EventStyleOffset(r);
            if (EventKind(r) == c.kind && style && EvU16(r, style + 2) == size)
                found = r;
        }
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(EvU16(found, EventStyleOffset(found)), mapped(c.font)) << c.name;
    }

    const ParsedRecord pool = ParseRecord(TextPoolRecord(pooled));
    EXPECT_EQ(pool.styles, (std::vector<TestStyle>{{mapped(kTestTimes), 12, 0}, {mapped(kTestTahoma), 10, 1}}));
    EXPECT_EQ(pool.text, u"one two");
}

} // namespace
