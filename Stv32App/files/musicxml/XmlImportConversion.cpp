// Conversion of the MusicXML model into the staves, measures and events of the current document:
// the order of the whole conversion, the staff of each part and the pass over a part's measures.
#include "files/ScoreFiles.h"
#include "files/musicxml/XmlConversion.h"
#include "files/musicxml/XmlImport.h"

#include "model/ScoreModel.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr int16_t kFrameSystems = 4;
constexpr int16_t kFrameMeasuresPerSystem = 4;
constexpr uint16_t kImportZoomPercent = 125;
constexpr uint8_t kNormalStaffSize = 2;
constexpr uint8_t kBraceGroupStart = 10;   // brace, the group starts at this row
constexpr uint8_t kBraceGroupInside = 2;   // brace, neither start nor end
constexpr uint8_t kBraceGroupEnd = 6;      // brace, the group ends at this row
constexpr size_t kStaffNameChars = 1023;

// The list heads prepared for a fresh layout, and one page of four systems of four measures made
// from them.
bool MakeLayoutFrame()
{
    PrepareLayoutHeads(kFrameMeasuresPerSystem);
    return InsertPage(0, kFrameSystems) != nullptr;
}

// The staff size code that a staff-details size gives a row whose code is `code` so far.
uint8_t StaffSizeCode(double size, uint8_t code)
{
    if (size <= 50.0)
        return 0;
    if (size <= 80.0)
        return 1;
    if (size >= 150.0)
        return 3;
    return code;
}

void SetPartMidi(StaffRecord& record, const MusicXmlMidiInstrument& instrument)
{
    // Channels 1 to 16 and programs 1 to 128 only; anything else keeps the staff's own.
    if (instrument.midiChannel >= 1 && instrument.midiChannel <= 16)
        std::fill(std::begin(record.channel), std::end(record.channel),
                  static_cast<uint8_t>(instrument.midiChannel - 1));
    if (instrument.midiProgram >= 1 && instrument.midiProgram <= 128)
        std::fill(std::begin(record.program), std::end(record.program),
                  static_cast<uint8_t>(instrument.midiProgram));
}

}  // namespace

uint16_t SetUpPartStaff(const MusicXML::MusicXMLScore& score, size_t index)
{
    const MusicXML::MusicXMLPart& part = *score.parts[index];
    int rows = 1;
    uint8_t sizes[4] = {kNormalStaffSize, kNormalStaffSize, kNormalStaffSize, kNormalStaffSize};
    for (const MusicXmlMeasure& entry : part.measures) {
        for (const MusicXmlAttributes& attributes : entry.attributes) {
            if (attributes.staves > rows && attributes.staves <= 4)
                rows = attributes.staves;
            // The entries by their order, whatever their numbers say.
            for (size_t k = 0; k < attributes.staffDetails.size() && k < size_t(rows); ++k)
                sizes[k] = StaffSizeCode(attributes.staffDetails[k].staffSize, sizes[k]);
        }
    }
    // The score holds at most 255 rows: a part that does not fit with all its rows keeps the
    // rows that do.
    const int room = kMaxStaffRows - CurrentDocument->header.rowCount;
    rows = std::max(1, std::min(rows, room));

    const uint16_t staff = static_cast<uint16_t>(index);
    if (!InsertStaff(staff, 1, sizes[0]))
        return kFileOutOfMemory;
    for (int r = 1; r < rows; ++r) {
        if (!InsertStaffRow(staff, static_cast<uint16_t>(r), sizes[r]))
            return kFileOutOfMemory;
    }
    StaffRecord& record = CurrentStaves[staff];
    if (rows > 1) {
        record.grouping[0] = kBraceGroupStart;
        for (int r = 1; r < rows - 1; ++r)
            record.grouping[r] = kBraceGroupInside;
        record.grouping[rows - 1] = kBraceGroupEnd;
    }

    // Parts and score parts are paired by their position.
    if (index < score.scoreParts.size()) {
        const MusicXmlScorePart& scorePart = score.scoreParts[index];
        const size_t length = std::min(scorePart.partName.size(), kStaffNameChars);
        std::wmemcpy(record.name, scorePart.partName.data(), length);
        record.name[length] = 0;
        SetPartMidi(record, scorePart.midiInstrument);
    }

    // One measure more than the part has, the last one with the final barline.
    if (part.measures.size() > 32766)
        return kFileInvalidData;
    if (!EnsureMeasure(static_cast<uint16_t>(part.measures.size())))
        return kFileOutOfMemory;
    return kFileOk;
}

void ConvertPart(const MusicXML::MusicXMLPart& part, uint8_t staff)
{
    ViewState& view = *CurrentView;
    view.caretStaff = staff;
    view.caretRow = 0;
    view.currentVoice = 0;
    view.singleVoiceMode = 0;

    ClearPendingTie();
    XmlPartConversion state;
    state.staff = staff;
    state.rows = static_cast<uint8_t>(std::clamp<int>(CurrentStaves[staff].rows, 1, 4));
    for (size_t j = 0; j < part.measures.size(); ++j) {
        const MusicXmlMeasure& entry = part.measures[j];
        const int16_t measure = static_cast<int16_t>(j);
        view.caretMeasure = static_cast<uint16_t>(j);
        state.furthestTime = 0;
        ConvertMeasureAttributes(state, entry, measure);
        WriteMeasureHeader(state, measure);
        ConvertBarlines(entry, measure);
        ConvertChordGroups(state, entry, measure);
        ConvertMeasureDirections(state, entry, measure);
        AdjustPickupMeasure(state, entry, measure);
        AdvanceBusyCursor();
    }

    const int measures = CurrentDocument->header.measureCount;
    for (int m = 0; m < measures; ++m) {
        view.caretMeasure = static_cast<uint16_t>(m);
        PositionMeasureEvents(static_cast<int16_t>(m));
    }
    ConvertPartSpanners(state, part);
}

uint16_t ConvertMusicXmlScore(const MusicXML::MusicXMLScore& score)
{
    if (!CurrentDocument || score.parts.empty())
        return 0;
    const size_t parts = std::min(score.parts.size(), kMaxConvertedParts);
    auto fail = [](uint16_t status) -> uint16_t {
        FileStatus = status;
        return 0;
    };

    if (!MakeLayoutFrame())
        return fail(kFileOutOfMemory);
    for (size_t i = 0; i < parts; ++i) {
        if (const uint16_t status = SetUpPartStaff(score, i))
            return fail(status);
    }

    CurrentView->zoom = kImportZoomPercent;
    ScoreHeader& header = CurrentDocument->header;
    if (header.measureCount > 0)
        CaptureInitialMeasureHeader();
    if (!LayoutImportedScore(static_cast<int16_t>(parts), 0))
        return fail(kFileOutOfMemory);
    MeasureStaffNames(0);
    ReflowSystems();
    CompactMeasureRange(0, static_cast<int16_t>(header.measureCount - 1));

    for (size_t i = 0; i < parts; ++i)
        ConvertPart(*score.parts[i], static_cast<uint8_t>(i));
    ConvertScoreTexts(score);
    return static_cast<uint16_t>(parts);
}
