/*
 * Supplies the scaffolding of the MIDI import tests: it loads sample files and their note lists,
 * builds MIDI bytes in memory and turns the current score's per-measure records back into whole
 * notes that a test can compare. The score readers build on one another, with ScoreRawNotes adding
 * the offsets of MeasureStarts to the records of MeasureRecords, and they read whichever document
 * is current. The test class resets the shared globals before a test and puts the message box hook
 * back after it.
 */
#include "MidiImportFixture.h"

#include "../model/OpenScoreFixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"

std::vector<std::wstring> BoxRecorder::texts;
int BoxRecorder::answer = IDOK;

// A null text is stored as an empty string, because a std::wstring cannot be built from a null
// pointer.
int WINAPI BoxRecorder::Record(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    texts.emplace_back(text ? text : L"");
    return answer;
}

std::wstring MidiFixturePath(const std::string& name)
{
    const std::string root = STV_TEST_DATA_DIR;
    // A root of /data gives Z:\data\midi\song.mid for song.mid. Widening byte by byte suits ASCII
    // paths only.
    std::wstring path = L"Z:" + std::wstring(root.begin(), root.end()) + L"/midi/" + std::wstring(name.begin(), name.end());
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::vector<uint8_t> MidiFixtureBytes(const std::string& name)
{
    return TempFolder::ReadAll(MidiFixturePath(name));
}

std::vector<ListedNote> MidoNotes(const std::string& name, int* division)
{
    // Cuts the last four characters, so song.mid is listed in song.notes.
    const std::vector<uint8_t> bytes = MidiFixtureBytes(name.substr(0, name.size() - 4) + ".notes");
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::vector<ListedNote> notes;
    std::string line;
    while (std::getline(text, line)) {
        if (line.empty())
            continue;
        if (line[0] == '#') {
            // The 9 skips the word and its space: division 480 yields 480. Without such a line the
            // caller's value stays as it was.
            const size_t at = line.find("division ");
            if (division && at != std::string::npos)
                *division = std::atoi(line.c_str() + at + 9);
            continue;
        }
        std::istringstream fields(line);
        ListedNote n;
        fields >> n.track >> n.channel >> n.pitch >> n.start >> n.end >> n.velocity >> n.release;
        notes.push_back(n);
    }
    return notes;
}

std::vector<int64_t> MeasureStarts()
{
    std::vector<int64_t> starts;
    int64_t at = 0;
    const MeasureNode* node = CurrentDocument->header.measureHead.node.next;
    for (int m = 0; node && m < CurrentDocument->header.measureCount; ++m, node = node->next) {
        starts.push_back(at);
        at += node->attr.measureTicks;
    }
    starts.push_back(at);
    return starts;
}

std::vector<const uint8_t*> MeasureRecords(int measure, uint8_t kind)
{
    std::vector<const uint8_t*> found;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return found;
    const uint8_t* area = MeasureEvents(node);
    // A record length of 0 ends the walk; deleted records are still stepped over by their length,
    // since they keep their room in the area.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (!EventDeleted(area + at) && EventKind(area + at) == kind)
            found.push_back(area + at);
    return found;
}

std::vector<ScoreNote> ScoreRawNotes(uint8_t kind)
{
    const std::vector<int64_t> starts = MeasureStarts();
    const int measures = CurrentDocument->header.measureCount;
    std::vector<std::vector<const uint8_t*>> notes(measures);
    for (int m = 0; m < measures; ++m)
        notes[m] = MeasureRecords(m, kind);
    std::vector<ScoreNote> result;
    for (int m = 0; m < measures; ++m) {
        for (const uint8_t* first : notes[m]) {
            // A piece that ends a tie is reached from the note that starts it, so counting it here
            // would list the note twice.
            if (NoteEndsTie(first))
                continue;
            ScoreNote n;
            n.staff = EventStaff(first);
            n.pitch = NotePitch(first);
            n.start = starts[m] + EventTime(first);
            n.velocity = NoteVelocity(first);
            n.release = NoteReleaseVelocity(first);
            n.recorded = (EventFlags(first) & kEventRecorded) != 0;
            // Follow the tie into the next measures: the piece at their start of the same staff
            // and pitch that ends a tie.
            const uint8_t* piece = first;
            int at = m;
            while (NoteStartsTie(piece) && at + 1 < measures) {
                const uint8_t* next = nullptr;
                for (const uint8_t* candidate : notes[at + 1])
                    if (EventTime(candidate) == 0 && NoteEndsTie(candidate) && EventStaff(candidate) == n.staff &&
                        NotePitch(candidate) == n.pitch)
                        next = candidate;
                if (!next)
                    break;
                piece = next;
                ++at;
                n.recorded = n.recorded && (EventFlags(piece) & kEventRecorded) != 0;
            }
            // With measures of 960 ticks, a piece at 720 tied to one of 240 ticks in the next
            // measure gives start 720 and end 960 + 0 + 240 = 1200.
            n.end = starts[at] + EventTime(piece) + NotePlayedTicks(piece);
            result.push_back(n);
        }
    }
    return result;
}

std::vector<uint8_t> MidiHeader(int format, int tracks, int division)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8),
            uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)};
}

std::vector<uint8_t> MidiChunk(const char id[4], const std::vector<uint8_t>& body, int64_t declared)
{
    // A negative value means the true size; any other is written as given, so a test can make the
    // length lie.
    const uint32_t length = declared < 0 ? uint32_t(body.size()) : uint32_t(declared);
    std::vector<uint8_t> chunk{uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]),
                               uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void MidiImportTest::SetUp()
{
    OpenScoreFixture::CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    before_ = CurrentDocumentIndex;
    BoxRecorder::texts.clear();
    BoxRecorder::answer = IDOK;
    previousBox_ = SetMessageBoxProc(BoxRecorder::Record);
    RecordSettings = RecordSetupValues{1, 60, 1, 1, 1, 1, 1, 1, 0};
    PreferenceFlags = 0;
    LowMemoryFlag = 0;
    // The program's work block, allocated at start-up (the sequencer reader stages events in it).
    if (!EventWorkBuffer)
        EventWorkBuffer = GlobalAlloc(GMEM_MOVEABLE, kEventWorkBufferBytes);
    ASSERT_NE(EventWorkBuffer, nullptr);
}

void MidiImportTest::TearDown()
{
    // Closed while the recorder is still installed, so that a box raised by closing is recorded
    // instead of waiting for a user.
    OpenScoreFixture::CloseAllDocuments();
    SetMessageBoxProc(previousBox_);
}

uint16_t MidiImportTest::ReadIntoNewScore(const std::wstring& path)
{
    CWinFile* file = OpenWinFile(path.c_str());
    // EXPECT instead of ASSERT, because ASSERT returns without a value and this method returns
    // one.
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(OpenDocumentSlot(0), 1);
    const uint16_t result = ReadMidiFile(file);
    delete file;
    return result;
}
