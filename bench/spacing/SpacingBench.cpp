// Respaces every measure of a generated 1000-measure, 16-staff score (mixed
// rhythms, chords, accidentals, and on every staff a slur from each measure's
// first note to the next one's) in both spacing styles and reports measures
// per second.

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr int kMeasures = 1000;
constexpr int kStaves = 16;

// One measure's rhythm: duration codes and dots of its chords (4/4).
struct Beat {
    // One step of a rhythm: `code` indexes kTicks and 0xFF there ends the row; `chord` is the
    // number of notes, 0 meaning a rest.
    uint8_t code, dots, chord;
};
// BuildScore picks a row by measure and staff. The first row gives 240 + 240 + 480 = 960 ticks, a
// full measure. A row without its 0xFF entry would be read past its end.
const Beat kRhythms[4][6] = {
    {{3, 0, 1}, {3, 0, 3}, {2, 0, 2}, {0xFF, 0, 0}},
    {{4, 0, 1}, {4, 0, 1}, {3, 1, 2}, {4, 0, 1}, {2, 0, 3}, {0xFF, 0, 0}},
    {{2, 1, 3}, {3, 0, 1}, {0xFF, 0, 0}},
    {{5, 0, 1}, {5, 0, 1}, {4, 0, 2}, {3, 0, 1}, {1, 0, 0}, {0xFF, 0, 0}},
};
// Undotted length in ticks by duration code, each half the one before; code 3 is 240.
const uint16_t kTicks[6] = {1920, 960, 480, 240, 120, 60};

// Fills document slot 0 measure by measure and staff by staff, writing the event records byte by
// byte. Returns false as soon as the document, a measure or the space for a record is refused.
bool BuildScore()
{
    if (OpenDocumentSlot(0) != 1)
        return false;
    for (int s = 0; s < kStaves; ++s)
        CurrentStaves[s].rows = 1;
    CurrentDocument->header.staffCount = kStaves;
    CurrentDocument->header.rowCount = kStaves;
    // Takes the index of the last measure, not a count; the loop below then uses each node without
    // a null check.
    if (!EnsureMeasure(kMeasures - 1))
        return false;
    for (int m = 0; m < kMeasures; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        node->attr.measureTicks = 960;
        node->attr.timeWidth = 108;
        node->attr.contentWidth = 108;
        for (int s = 0; s < kStaves; ++s) {
            // Shifts the row by one per staff and per measure, so neighbouring staves differ: in
            // measure 0, staff 0 takes row 0 and staff 1 row 1.
            const Beat* rhythm = kRhythms[(m + s) % 4];
            uint16_t time = 0;
            for (int b = 0; rhythm[b].code != 0xFF && time < 960; ++b) {
                // Provisional position, proportional to time: tick 0 gives 8, tick 480 gives 8 +
                // 50 = 58.
                const int16_t x = static_cast<int16_t>(8 + time * 100 / 960);
                const int chord = rhythm[b].chord;
                // A chord takes one record per note, all at the same time; a rest still needs one
                // pass.
                for (int n = 0; n < (chord ? chord : 1); ++n) {
                    uint8_t* ev = OpenEventSpace(static_cast<int16_t>(m), time, chord ? kNoteLength : kRestLength);
                    if (!ev)
                        return false;
                    SetEvU16(ev, 0, time);
                    ev[2] = static_cast<uint8_t>((chord ? KindNote : KindRest) | (n == 2 ? 1 : 0));
                    ev[3] = chord ? kNoteLength : kRestLength;
                    ev[4] = static_cast<uint8_t>(s);
                    ev[5] = rhythm[b].code;
                    SetEvI16(ev, 10, x);
                    // The notes of a chord get 4, 6 and 7, so the third lies right next to the
                    // second; a rest gets 6.
                    ev[12] = static_cast<uint8_t>(chord ? 4 + 2 * n + (n == 2 ? -1 : 0) : 6);
                    ev[14] = rhythm[b].dots;
                    // Spreads accidentals over about a third of the notes. In measure 0 the first
                    // note of step 0 gets 1, and the third note of step 1 gets 2.
                    if (chord && (b + n + m) % 3 == 0)
                        ev[21] = static_cast<uint8_t>(1 + (b % 3));
                }
                uint16_t ticks = kTicks[rhythm[b].code];
                // A dot adds half: 240 becomes 360.
                if (rhythm[b].dots)
                    ticks = static_cast<uint16_t>(ticks * 3 / 2);
                time = static_cast<uint16_t>(time + ticks);
            }
            // The last measure has no next one for a slur to end in.
            if (m + 1 < kMeasures) {
                uint8_t* slur = OpenEventSpace(static_cast<int16_t>(m), 0, 28);
                if (!slur)
                    return false;
                slur[2] = KindMark;
                slur[3] = 28;
                slur[4] = static_cast<uint8_t>(s);
                slur[5] = 33;
                SetEvI16(slur, kLineMarkStartX, 8);
                SetEvI16(slur, kLineMarkControlX, 60);
                // Counted from the slur's own measure, hence 1 in every record; both ends use 8,
                // the position given to a note at tick 0.
                SetEvU16(slur, kLineMarkEndMeasure, 1);
                SetEvI16(slur, kLineMarkEndX, 8);
            }
        }
    }
    return true;
}

// Makes a font list of one entry, the music font at index 0. The zeroed allocation leaves the
// LOGFONTW fields not set here at their defaults.
bool ListMusicFont()
{
    FontList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LOGFONTW));
    if (!FontList)
        return false;
    auto* font = static_cast<LOGFONTW*>(GlobalLock(FontList));
    wcscpy(font->lfFaceName, L"Corvina");
    font->lfCharSet = SYMBOL_CHARSET;
    GlobalUnlock(FontList);
    FontListCount = 1;
    MusicFontIndex = 0;
    return true;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

} // namespace

int main()
{
    if (!ListMusicFont() || !BuildScore()) {
        std::fprintf(stderr, "could not build the score\n");
        return 1;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    // Both styles run on the same score without rebuilding it, so the second pass starts from the
    // positions the first one left.
    for (int exact = 0; exact <= 1; ++exact) {
        QueryPerformanceCounter(&start);
        // Staff and measure ranges are given by first and last index, both included: staves 0 to
        // 15, measures 0 to 999.
        SpaceMeasures(0, kStaves - 1, 0, kMeasures - 1, 0, 7, exact, 0, 0, 0);
        QueryPerformanceCounter(&end);
        const double seconds = Seconds(start, end, frequency);
        std::printf("%s spacing: %d measures of %d staves in %.3f s: %.0f measures per second%s\n",
                    exact ? "exact" : "engraver", kMeasures, kStaves, seconds, kMeasures / seconds,
                    LowMemoryFlag ? " (memory ran short)" : "");
    }
    return 0;
}
