// The notes and syllables lyric entry moves between, and the edits of a lyric
// line: hyphen syllables between two syllables and the extender links.

#include "render/LyricEntryParts.h"

#include <algorithm>
#include <cstring>

#include "editing/Editing.h"
#include "model/LiveEvents.h"
#include "render/RenderState.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

namespace lyric_entry {

// Finds the notes and syllables of one staff row and lyric line and changes the links and hyphens
// between them. The searches take staff and row from the caret and the line from the view, so the
// caller sets the caret row before using them. The three editing functions at the end get their
// row and line from arguments or from the syllable itself. Positions are compared by event x
// within a measure, and a search that finds nothing returns null.
int ViewLine()
{
    const int line = CurrentView ? CurrentView->lyricLine : 0;
    return line >= 0 && line <= 7 ? line : 0;
}

// A chord counts once, by the note that is not flagged as a member, so note indexes agree wherever
// this test is used.
bool IsEntryNote(const uint8_t* event, uint8_t staff, uint8_t row)
{
    if (EventKind(event) != KindNote || EventDeleted(event) || (event[6] & kNoteChordMember))
        return false;
    if (EventStaff(event) != staff || EventRow(event) != row)
        return false;
    const ViewState* view = CurrentView;
    // The mode value serves as a bit mask on the voice number: with mask 1 and current voice 2,
    // voices 0, 2, 4 and 6 pass. A current voice above 7 turns the test off.
    if (view && view->singleVoiceMode && view->currentVoice <= 7 &&
        (EventVoice(event) & view->singleVoiceMode) != (view->currentVoice & view->singleVoiceMode))
        return false;
    return true;
}

bool IsLineSyllable(const uint8_t* event, uint8_t staff, uint8_t row, int line)
{
    return EventKind(event) == KindLyric && !EventDeleted(event) && EventLength(event) >= kLyricLength + 2 &&
           EventStaff(event) == staff && EventRow(event) == row && EventVoice(event) == line;
}

int SyllableText(const uint8_t* syllable, wchar_t* out)
{
    return ReadEventText(syllable, kLyricText, kMaxSyllableChars, out);
}

bool IsExtenderText(const uint8_t* syllable)
{
    wchar_t text[kMaxSyllableChars + 1];
    return SyllableText(syllable, text) == 1 && text[0] == L'_';
}

// Measured in the current lyric style, not the syllable's own font, and returned unscaled to match
// event positions. Without a context or text it is 0, and FindLyricUnderNote then needs an exact
// match of x.
int SyllableWidth(HDC dc, const wchar_t* text)
{
    const int length = static_cast<int>(wcslen(text));
    if (!dc || !CurrentSettings || length == 0)
        return 0;
    const TextStyleRecord& style = CurrentSettings->lyricStyle;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, ScaleY(static_cast<int16_t>(style.size)),
                                     style.style);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text, length, &extent);
    if (previous)
        SelectObject(dc, previous);
    return UnscaleX(Clamp16(extent.cx));
}

uint8_t CaretStaff() { return CurrentView ? static_cast<uint8_t>(CurrentView->caretStaff) : 0; }
uint8_t CaretRow() { return CurrentView ? static_cast<uint8_t>(CurrentView->caretRow) : 0; }

} // namespace lyric_entry

using namespace lyric_entry;

uint8_t* NthNoteOfRow(int16_t measure, int n)
{
    const uint8_t staff = CaretStaff(), row = CaretRow();
    int seen = 0;
    // The counter advances only for notes that pass the test, because && stops before it
    // otherwise; n = 2 gives the third such note.
    return FindLive(DocumentMeasure(measure),
                    [&](uint8_t* r) { return IsEntryNote(r, staff, row) && seen++ == n; });
}

uint8_t* FindLyricUnderNote(int16_t measure, HDC dc, const uint8_t* note, int32_t measureX)
{
    (void)measureX;
    if (!note)
        return nullptr;
    const uint8_t staff = CaretStaff(), row = CaretRow();
    const int line = ViewLine();
    const int x = EventX(note);
    return FindLive(DocumentMeasure(measure), [&](uint8_t* r) {
        if (!IsLineSyllable(r, staff, row, line))
            return false;
        wchar_t text[kMaxSyllableChars + 1];
        SyllableText(r, text);
        const int half = SyllableWidth(dc, text) / 2;
        // The syllable is taken as centred on its x: at 100 with a width of 30 it covers notes
        // from 85 to 115.
        return x >= EventX(r) - half && x <= EventX(r) + half;
    });
}

// Gives the last note in record order that is not right of the syllable. With notes at 10, 50 and
// 90, a syllable at 60 belongs to index 1; one left of all notes gets 0.
int NoteIndexUnderLyric(HDC dc, int16_t measure, const uint8_t* syllable, int32_t measureX)
{
    (void)dc;
    (void)measureX;
    if (!syllable)
        return 0;
    const uint8_t staff = CaretStaff(), row = CaretRow();
    const int x = EventX(syllable);
    int index = 0, found = 0;
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        if (!IsEntryNote(r, staff, row))
            return;
        if (EventX(r) <= x)
            found = index;
        ++index;
    });
    return found;
}

uint8_t* FirstLyricFromX(int16_t measure, int x)
{
    const uint8_t staff = CaretStaff(), row = CaretRow();
    const int line = ViewLine();
    uint8_t* best = nullptr;
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        // The strict comparison lets the first record win among syllables at the same x.
        if (IsLineSyllable(r, staff, row, line) && EventX(r) >= x && (!best || EventX(r) < EventX(best)))
            best = r;
    });
    return best;
}

uint8_t* LastLyricBeforeX(int16_t measure, int x)
{
    const uint8_t staff = CaretStaff(), row = CaretRow();
    const int line = ViewLine();
    uint8_t* best = nullptr;
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        // Here the later record wins at equal x, the mirror of FirstLyricFromX.
        if (IsLineSyllable(r, staff, row, line) && EventX(r) <= x && (!best || EventX(r) >= EventX(best)))
            best = r;
    });
    return best;
}

void RelinkLyricSyllables(uint8_t staff, uint8_t row, int line)
{
    if (!CurrentDocument)
        return;
    // Carried across measures, so a mark at the start of a measure links to a syllable in an
    // earlier one.
    uint8_t* remembered = nullptr;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        ForEachLive(m, [&](uint8_t* r) {
            if (!IsLineSyllable(r, staff, row, line))
                return;
            // Old links go as each record is reached. The remembered syllable was reached earlier,
            // so the flag set on it below is not cleared again.
            r[6] &= static_cast<uint8_t>(~(kLyricExtenderFollows | kLyricExtenderMark));
            wchar_t text[kMaxSyllableChars + 1];
            const int length = SyllableText(r, text);
            if (remembered && length == 1 && text[0] == L'_') {
                r[6] |= kLyricExtenderMark;
                remembered[6] |= kLyricExtenderFollows;
                remembered = nullptr;
            } else if (length > 0) {
                remembered = r;
            }
        });
    }
}

// Takes the flag off the next extender mark behind the syllable, searching later measures as
// needed. The syllable's own flag stays as it is.
void UnlinkExtender(const uint8_t* syllable, int16_t measure)
{
    if (!syllable || !(syllable[6] & kLyricExtenderFollows))
        return;
    const uint8_t staff = EventStaff(syllable), row = EventRow(syllable);
    const int line = EventVoice(syllable);
    // Records of the syllable's measure count from the syllable on; later
    // measures count whole.
    bool after = false;
    for (int m = measure; m <= 32767; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            return;
        uint8_t* found = FindLive(node, [&](uint8_t* r) {
            if (r == syllable) {
                // The search callback also notes when it passes the syllable, since marks before
                // it belong to other links.
                after = true;
                return false;
            }
            return after && IsLineSyllable(r, staff, row, line) && (r[6] & kLyricExtenderMark) && IsExtenderText(r);
        });
        if (found) {
            found[6] &= static_cast<uint8_t>(~kLyricExtenderMark);
            return;
        }
        after = true;
    }
}

// Puts the hyphen halfway between the two syllables, in the same measure or in neighbouring ones.
// Across a larger gap no hyphen is stored.
void InsertHyphenLyric(int newX, int16_t previousMeasure, int previousX, int16_t newMeasure, uint8_t staff,
                       uint8_t row, int line)
{
    if (!CurrentSettings)
        return;
    int16_t measure;
    int x;
    if (previousMeasure == newMeasure) {
        measure = newMeasure;
        x = (previousX + newX) / 2;
    } else if (newMeasure == previousMeasure + 1) {
        const MeasureNode* previous = DocumentMeasure(previousMeasure);
        if (!previous)
            return;
        // Half the way over the barline. With a width of 300, the old syllable at 260 and the new
        // at 80, half is (40 + 80) / 2 = 60, so the hyphen stands at 20 in the new measure. With
        // the new one at 20, half is 30, which reaches back over the barline to 290 in the old
        // measure.
        const int half = ((previous->attr.timeWidth - previousX) + newX) / 2;
        if (half <= newX) {
            measure = newMeasure;
            x = newX - half;
        } else {
            measure = previousMeasure;
            x = previousX + half;
        }
    } else {
        return;
    }
    const uint16_t time = static_cast<uint16_t>(std::max<int16_t>(XToMeasureTime(x, measure, 1), 0));
    uint8_t* hyphen = OpenEventSpace(measure, time, kHyphenSyllableLength);
    if (!hyphen) {
        LowMemoryFlag = 1;
        return;
    }
    SetEventTime(hyphen, time);
    SetEventKindAndVoice(hyphen, KindLyric, static_cast<uint8_t>(line));
    hyphen[3] = kHyphenSyllableLength;
    SetEventStaffRow(hyphen, staff, row);
    SetEvI16(hyphen, 10, static_cast<int16_t>(x));
    // When the move has just taken up an existing syllable, this is already that syllable's font.
    const TextStyleRecord& style = CurrentSettings->lyricStyle;
    SetEvU16(hyphen, kLyricStyle, style.font);
    SetEvU16(hyphen, kLyricStyle + 2, style.size);
    SetEvU16(hyphen, kLyricStyle + 4, style.style);
    SetEvU16(hyphen, kLyricText, L'-');
    // A zero closes the text after the hyphen.
    SetEvU16(hyphen, kLyricText + 2, 0);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
    InvalidateVisibleRect(measure, staff, row);
}
