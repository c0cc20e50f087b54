/*
 * Gives the rendering tests a known environment: GDI+ running, a font list of four faces in fixed
 * places, a scale of 100 % and cleared printing and drag flags. The fixture's SetUp opens the
 * score and then replaces the program's font globals, whose old values are kept in one file-wide
 * record until TearDown puts them back. Helpers build raw event records and set the scale. DcState
 * takes a snapshot of a device context, so that a test can compare it before and after drawing.
 */
#include "RenderFixture.h"

#include <gdiplus.h>

#include <cwchar>
#include <sstream>
#include <vector>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// GDI+ for the whole test program, as the program's start-up provides it.
class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

// Registered during static initialisation, before the tests run. The test framework takes
// ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// The order must follow the kTest font constants, because a face's place here becomes its index in
// the font list.
const wchar_t* const kFaces[kTestFontCount] = {L"Corvina", L"Times New Roman", L"Tahoma", L"Stavio InkMusic"};

struct SavedFonts {
    bool saved = false;
    HGLOBAL list = nullptr;
    int16_t count = 0;
    int16_t music = -1;
    int16_t required[kRequiredFaceCount] = {};
} Saved;

// Returning 0 stops the enumeration, so the first record found is the one kept.
int CALLBACK TakeFirst(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<LOGFONTW*>(found) = *font;
    return 0;
}

} // namespace

void InstallProgramFonts()
{
    // Only the first call saves the globals. On a second call without a restore, the list in place
    // is the one made here, so it is freed and the saved originals stay untouched.
    if (!Saved.saved) {
        Saved.saved = true;
        Saved.list = FontList;
        Saved.count = FontListCount;
        Saved.music = MusicFontIndex;
        for (int i = 0; i < kRequiredFaceCount; ++i)
            Saved.required[i] = RequiredFaceIndexes[i];
    } else if (FontList) {
        GlobalFree(FontList);
    }
    FreeFontCache();
    // Each face's record as the system enumerates it (its own character set).
    std::vector<LOGFONTW> records;
    HDC screen = GetDC(nullptr);
    for (const wchar_t* face : kFaces) {
        LOGFONTW query = {};
        query.lfCharSet = DEFAULT_CHARSET;
        wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
        // Zeroed, so a face that is not found leaves an empty name and fails the check below. The
        // entry is added all the same, which keeps the later indexes right.
        LOGFONTW found = {};
        EnumFontFamiliesExW(screen, &query, TakeFirst, reinterpret_cast<LPARAM>(&found), 0);
        EXPECT_STREQ(found.lfFaceName, face) << "the program's font is not installed";
        wcsncpy(found.lfFaceName, face, LF_FACESIZE - 1);
        // Width 0 lets GDI choose the width that matches the height, instead of fixing the
        // enumerated one.
        found.lfWidth = 0;
        records.push_back(found);
    }
    ReleaseDC(nullptr, screen);
    FontList = GlobalAlloc(GMEM_MOVEABLE, records.size() * sizeof(LOGFONTW));
    auto* list = static_cast<LOGFONTW*>(GlobalLock(FontList));
    for (size_t i = 0; i < records.size(); ++i)
        list[i] = records[i];
    GlobalUnlock(FontList);
    FontListCount = static_cast<int16_t>(records.size());
    MusicFontIndex = kTestCorvina;
    RequiredFaceIndexes[kFaceCorvina] = kTestCorvina;
    RequiredFaceIndexes[kFaceTimes] = kTestTimes;
    RequiredFaceIndexes[kFaceTahoma] = kTestTahoma;
    RequiredFaceIndexes[kFaceInkMusic] = kTestInkMusic;
}

void RestoreProgramFonts()
{
    if (!Saved.saved)
        return;
    // The cache is emptied before the list goes, and clearing the saved mark at the end lets the
    // next install save afresh.
    FreeFontCache();
    if (FontList)
        GlobalFree(FontList);
    FontList = Saved.list;
    FontListCount = Saved.count;
    MusicFontIndex = Saved.music;
    for (int i = 0; i < kRequiredFaceCount; ++i)
        RequiredFaceIndexes[i] = Saved.required[i];
    Saved.saved = false;
}

void SetScaleFactor(int factor)
{
    ScreenScale = ScaleFactorSet{static_cast<int16_t>(factor), 0, static_cast<int16_t>(factor), 0};
}

void SetZoomPercent(int percent)
{
    // Splits the factor into whole units and hundredths: 110 % gives 7920, so 79 and 20. At 1 %
    // the whole part would be 0, so the scale is raised to 1.
    const int scaled = percent * 72;
    ScreenScale.factorX = ScreenScale.factorY = static_cast<int16_t>(scaled / 100);
    ScreenScale.hundredthsX = ScreenScale.hundredthsY = static_cast<int16_t>(scaled % 100);
    if (ScreenScale.factorX < 1)
        ScreenScale = ScaleFactorSet{1, 0, 1, 0};
}

std::vector<uint8_t> LineMarkRecord(uint8_t code)
{
    std::vector<uint8_t> mark(kGraphicMarkLength, 0);
    SetEventKindAndVoice(mark.data(), KindMark, 0);
    mark[3] = kGraphicMarkLength;
    mark[5] = code;
    return mark;
}

std::vector<uint8_t> TieRecord(int8_t curvature, uint8_t flags, int16_t startX, int16_t endX, int8_t position)
{
    std::vector<uint8_t> tie(kTieLength, 0);
    SetEventKindAndVoice(tie.data(), KindTie, 0);
    tie[3] = kTieLength;
    // The signed curvature is stored as a byte, so -4 becomes 0xFC.
    tie[5] = static_cast<uint8_t>(curvature);
    tie[6] = flags;
    SetEvI16(tie.data(), kTieStartX, startX);
    SetEvI16(tie.data(), kTieEndX, endX);
    tie[14] = tie[15] = static_cast<uint8_t>(position);
    return tie;
}

DcState DcState::Of(HDC dc)
{
    DcState s;
    s.font = GetCurrentObject(dc, OBJ_FONT);
    s.pen = GetCurrentObject(dc, OBJ_PEN);
    s.brush = GetCurrentObject(dc, OBJ_BRUSH);
    s.text = GetTextColor(dc);
    s.background = GetBkColor(dc);
    s.backgroundMode = GetBkMode(dc);
    s.textAlign = static_cast<int>(GetTextAlign(dc));
    s.rop2 = GetROP2(dc);
    s.arcDirection = GetArcDirection(dc);
    s.mapMode = GetMapMode(dc);
    s.polyFillMode = GetPolyFillMode(dc);
    GetCurrentPositionEx(dc, &s.position);
    return s;
}

bool DcState::operator==(const DcState& o) const
{
    // Fonts, pens and brushes are compared by handle, so an identical object under another handle
    // counts as a change.
    return font == o.font && pen == o.pen && brush == o.brush && text == o.text && background == o.background &&
           backgroundMode == o.backgroundMode && textAlign == o.textAlign && rop2 == o.rop2 &&
           arcDirection == o.arcDirection && mapMode == o.mapMode && polyFillMode == o.polyFillMode &&
           position.x == o.position.x && position.y == o.position.y;
}

std::string DcState::Describe() const
{
    std::ostringstream out;
    out << "font " << font << " pen " << pen << " brush " << brush << std::hex << " text " << text << " background "
        << background << std::dec << " mode " << backgroundMode << " align " << textAlign << " rop2 " << rop2
        << " arcs " << arcDirection << " map " << mapMode << " fill " << polyFillMode << " at (" << position.x << ','
        << position.y << ')';
    return out.str();
}

void RenderFixture::SetUp()
{
    OpenScoreFixture::SetUp();
    InstallProgramFonts();
    SetScaleFactor(72);
    PrintingFlag = 0;
    DragFeedbackFlag = 0;
    ColorDisplayFlag = 1;
}

void RenderFixture::TearDown()
{
    // Flags and scale are reset first, then the fonts, and the score is closed last, in the
    // reverse order of SetUp.
    SetScaleFactor(72);
    PrintingFlag = 0;
    DragFeedbackFlag = 0;
    RestoreProgramFonts();
    OpenScoreFixture::TearDown();
}

HFONT RenderFixture::SelectMusicFont(HDC dc, int size)
{
    // Returns the font that was selected before, which the caller has to select back.
    return SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(size), 0);
}
