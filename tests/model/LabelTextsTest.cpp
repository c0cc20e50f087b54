// Label texts: chord names, ending numbers, header tags, measure numbers,
// note names.

#include <gtest/gtest.h>

#include <string>

#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"

namespace {

class LabelTexts : public OpenScoreFixture {};

TEST_F(LabelTexts, ChordNamesAndEndings)
{
    uint8_t chord[kChordSymbolLength] = {};
    chord[2] = KindChordSymbol;
    chord[3] = kChordSymbolLength;
    chord[5] = 55;
    chord[6] = 0x02;
    chord[12] = 0x14;   // G sharp
    chord[13] = 0x01;   // D
    wchar_t text[64];
    FormatChordName(chord, text, 64);
    EXPECT_STREQ(text, L"G#m7/D");
    chord[5] = 0;
    chord[6] = 0;
    FormatChordName(chord, text, 64);
    EXPECT_STREQ(text, L"G#") << "a major chord writes only its root";

    struct Row {
        uint8_t mask;
        const wchar_t* text;
    } rows[] = {
        {0, L""}, {0x03, L"1.,2."}, {0x07, L"1.-3."}, {0x17, L"1.-3.,5."}, {0x0A, L"2.,4."}, {0x3F, L"1.-6."},
        {0x3B, L"1.,2.,4.-6."},
    };
    for (const Row& row : rows) {
        FormatEndingNumbers(text, 64, row.mask);
        EXPECT_STREQ(text, row.text) << int(row.mask);
    }
}

TEST_F(LabelTexts, HeaderTagsAndNames)
{
    wchar_t text[64];
    ExpandHeaderTags(text, 64, L"Page #P", 12);
    EXPECT_STREQ(text, L"Page 12");
    ExpandHeaderTags(text, 64, L"##P", 3);
    EXPECT_STREQ(text, L"#3");
    ExpandHeaderTags(text, 64, L"#X", 3);
    EXPECT_STREQ(text, L"#X");
    ExpandHeaderTags(text, 64, L"#D", 3);
    EXPECT_EQ(std::wstring(text).find(L"#"), std::wstring::npos) << "the date replaces the tag";

    struct Row {
        int pitch;
        const wchar_t* name;
    } rows[] = {{60, L"C3"}, {61, L"C#3"}, {0, L"C-2"}, {127, L"G8"}};
    for (const Row& row : rows) {
        FormatNoteName(text, 64, row.pitch);
        EXPECT_STREQ(text, row.name);
    }
    wchar_t entry[8] = L"c#3";
    EXPECT_EQ(ParseNoteName(entry), 61);
    EXPECT_STREQ(entry, L"C#3");
    wchar_t number[8] = L"64";
    EXPECT_EQ(ParseNoteName(number), 64);
    wchar_t zero[8] = L"0";
    EXPECT_EQ(ParseNoteName(zero), 12);
}

TEST_F(LabelTexts, MeasureNumbers)
{
    ASSERT_EQ(EnsureMeasure(4), 1);
    GetMeasureNode(0)->attr.extraMeasures = 3;
    EXPECT_EQ(DisplayMeasureNumber(2), 6);
    EXPECT_EQ(MeasureIndexFromNumber(6), 2);
    EXPECT_EQ(MeasureIndexFromNumber(3), 0) << "shown inside the compressed rest";
    CurrentDocument->header.numbering[0] |= 1;
    EXPECT_EQ(DisplayMeasureNumber(0), 0) << "a pickup is measure 0";
}

} // namespace
