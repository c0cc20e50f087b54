// Imports 32a-Notations (the largest document of the test material) and a generated 16-part,
// 1000-measure document with key and clef changes, partwise and timewise: the parse, the walk
// into the model, the conversion into a score and its layout timed one by one (best of several
// rounds), then the whole import through the dispatcher, and the process's peak memory.

#include <windows.h>
#include <psapi.h>

#include <xercesc/framework/LocalFileInputSource.hpp>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "../common/BenchRun.h"
#include "files/ScoreFiles.h"
#include "files/musicxml/XmlImport.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

using bench::CloseAll;
using bench::Now;
using bench::TempPath;

// Times the MusicXML import in two ways for each document. Phases runs the steps by hand, from the
// Xerces parse through the reader's score to the laid out document, with the clock around each;
// Run then repeats the whole through ImportFile. Times carries the lowest figure of each step from
// round to round. All rounds share the program's current document, which is closed and opened
// afresh outside the timed spans.
constexpr int kParts = 16;
constexpr int kMeasures = 1000;

// Prints what a box would have said and answers IDOK, so an import that reports something does not
// stop the benchmark.
int WINAPI NoBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    std::fwprintf(stderr, L"box: %ls\n", text ? text : L"");
    return IDOK;
}

// The peak counts from the start of the process and never falls, so the figure printed for a later
// document also covers the ones before it.
double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// A short write counts as a failure too, so true means that the whole text is on disk.
bool WriteText(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    return ok;
}

// The content of measure m of part p: attributes at the start and at every key (each 100
// measures) and clef change (each 250), four quarter notes with a slur every 8 measures, a tie
// into the next measure every 10 and a dynamic every 16.
std::string MeasureContent(int p, int m)
{
    std::string text;
    // Measure 0 divides by both, so it carries the key and the clef besides the divisions and the
    // time signature.
    const bool key = m % 100 == 0, clef = m % 250 == 0;
    if (m == 0 || key || clef) {
        text += "<attributes>";
        // Two divisions a quarter: the duration of 2 in each note below is one quarter, and four
        // of them fill the 4/4 measure.
        if (m == 0)
            text += "<divisions>2</divisions>";
        // Runs from -3 up to 3 and starts over: measure 0 gives -3, measure 600 gives 3, measure
        // 700 gives -3 again.
        if (key)
            text += "<key><fifths>" + std::to_string((m / 100) % 7 - 3) + "</fifths></key>";
        if (m == 0)
            text += "<time><beats>4</beats><beat-type>4</beat-type></time>";
        // Odd multiples of 250 take the F clef, even ones the G clef: F at 250 and 750, G at 0 and
        // 500.
        if (clef)
            text += (m / 250) % 2 ? "<clef><sign>F</sign><line>4</line></clef>" : "<clef><sign>G</sign><line>2</line></clef>";
        text += "</attributes>";
    }
    if (m % 16 == 0)
        text += "<direction placement=\"below\"><direction-type><dynamics><mf/></dynamics></direction-type></direction>";
    static const char* const kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
    for (int n = 0; n < 4; ++n) {
        const int step = (p + m + n) % 7;
        std::string notations;
        // The slur opens on the first note and closes on the third of the same measure, so number
        // 1 is free again for the next one.
        if (m % 8 == 0 && n == 0)
            notations += "<slur type=\"start\" number=\"1\"/>";
        if (m % 8 == 0 && n == 2)
            notations += "<slur type=\"stop\" number=\"1\"/>";
        std::string tie;
        // The tie is written twice, as MusicXML has it: tie for the sound, tied among the
        // notations for the drawing. The last start is in measure 990, so its stop in 991 still
        // exists.
        if (m % 10 == 0 && n == 3) {
            tie = "<tie type=\"start\"/>";
            notations += "<tied type=\"start\"/>";
        }
        // The note closing a tie takes the step of the last note before it. In part 0, measure 11
        // would begin on step 4, but (0 + 11 - 1 + 3) % 7 = 6 is the step that ended measure 10.
        if (m % 10 == 1 && n == 0) {
            tie = "<tie type=\"stop\"/>";
            notations += "<tied type=\"stop\"/>";
        }
        if (n == 1)
            notations += "<articulations><staccato/></articulations>";
        // The tie's two notes have the same pitch.
        const int pitchStep = (m % 10 == 1 && n == 0) ? (p + m - 1 + 3) % 7 : step;
        // The elements stand in the order the MusicXML schema asks for: pitch, duration, tie,
        // voice, type, notations. The octave is 3, 4 or 5 by part.
        text += std::string("<note><pitch><step>") + kSteps[pitchStep] + "</step><octave>" +
                std::to_string(4 + (p % 3) - 1) + "</octave></pitch><duration>2</duration>" + tie +
                "<voice>1</voice><type>quarter</type>" + (notations.empty() ? "" : "<notations>" + notations + "</notations>") +
                "</note>";
    }
    return text;
}

// Both forms take their measures from MeasureContent with the same part and measure numbers, so
// they hold the same music and differ only in which of the two loops is the outer one. The part
// ids must match those of the part list.
std::string Generated(bool timewise)
{
    std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-") +
                       (timewise ? "timewise" : "partwise") + " version=\"3.1\"><part-list>";
    for (int p = 0; p < kParts; ++p)
        text += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Part " + std::to_string(p + 1) +
                "</part-name></score-part>";
    text += "</part-list>";
    if (timewise) {
        for (int m = 0; m < kMeasures; ++m) {
            text += "<measure number=\"" + std::to_string(m + 1) + "\">";
            for (int p = 0; p < kParts; ++p)
                text += "<part id=\"P" + std::to_string(p) + "\">" + MeasureContent(p, m) + "</part>";
            text += "</measure>";
        }
        return text + "</score-timewise>\n";
    }
    for (int p = 0; p < kParts; ++p) {
        text += "<part id=\"P" + std::to_string(p) + "\">";
        for (int m = 0; m < kMeasures; ++m)
            text += "<measure number=\"" + std::to_string(m + 1) + "\">" + MeasureContent(p, m) + "</measure>";
        text += "</part>";
    }
    return text + "</score-partwise>\n";
}

struct Times {
    // Starts far above any real time, so the first round always replaces it.
    double parse = 1e30, walk = 1e30, convert = 1e30, layout = 1e30, whole = 1e30;
};

// One round of the phases, the best of each kept.
bool Phases(const std::wstring& path, Times& best, size_t* measures)
{
    // Made anew each round, so no parse finds the tree of an earlier one. The parser keeps the
    // document it returns, so the reader has to live until the walk is over.
    MusicXmlReader reader;
    if (InitMusicXmlParser(reader) != kXmlStageOk)
        return false;
    double t = Now();
    reader.parser->parse(xercesc::LocalFileInputSource(path.c_str()));
    reader.document = reader.parser->getDocument();
    reader.root = reader.document ? reader.document->getDocumentElement() : nullptr;
    best.parse = std::min(best.parse, Now() - t);
    if (!reader.root)
        return false;
    // Must be settled before the walk, which gets the reader with this flag; any other root leaves
    // the flag as it was.
    if (std::wcscmp(reader.root->getTagName(), L"score-timewise") == 0)
        reader.partwise = 0;

    t = Now();
    ReadScoreHeader(reader.root, reader);
    best.walk = std::min(best.walk, Now() - t);

    // The conversion fills the current document, so it needs an empty one. Closing, opening and
    // the page metrics stay out of its time.
    CloseAll();
    if (!OpenDocumentSlot(0))
        return false;
    ComputePageMetrics();
    t = Now();
    const uint16_t parts = ConvertMusicXmlScore(reader.score);
    best.convert = std::min(best.convert, Now() - t);
    // No parts converted means failure.
    if (!parts)
        return false;
    *measures = CurrentDocument->header.measureCount;

    // The reflow comes first because it sets the systems and pages that the next steps go through;
    // the page count is read only after it.
    t = Now();
    ReflowSystems();
    LayOutPageSystems(0);
    for (uint16_t page = 0; page < CurrentDocument->header.pageCount; ++page)
        PositionPageStaves(page);
    best.layout = std::min(best.layout, Now() - t);
    CloseAll();
    return true;
}

// The first failed round ends the work on this document without a line of figures; main goes on to
// the next document.
void Run(const wchar_t* name, const std::wstring& path, int rounds)
{
    Times best;
    size_t measures = 0;
    for (int r = 0; r < rounds; ++r) {
        if (!Phases(path, best, &measures)) {
            std::wprintf(L"%-34ls failed\n", name);
            return;
        }
    }
    for (int r = 0; r < rounds; ++r) {
        CloseAll();
        OpenDocumentSlot(0);
        CWinFile* file = OpenWinFile(path.c_str());
        const double t = Now();
        ImportFile(file, 0);
        best.whole = std::min(best.whole, Now() - t);
        // Only a failed import has its file deleted here.
        if (FileStatus != kFileOk) {
            delete file;
            std::wprintf(L"%-34ls ImportFile failed with %u\n", name, FileStatus);
            return;
        }
        CloseAll();
    }
    std::wprintf(L"%-34ls %5zu measures  parse %8.1f  walk %8.1f  convert %8.1f  layout %8.1f  ImportFile %8.1f ms"
                 L"  peak %6.1f MB\n",
                 name, measures, best.parse, best.walk, best.convert, best.layout, best.whole, PeakMegabytes());
}

}  // namespace

int main()
{
    SetMessageBoxProc(NoBox);
    const std::string root = STV_TEST_DATA_DIR;
    // The data folder comes without a drive, so one is put in front and the slashes are turned for
    // Windows. Each char is widened on its own, which holds for plain ASCII paths.
    std::wstring notations = L"Z:" + std::wstring(root.begin(), root.end()) + L"/musicxml/lilypond-suite/32a-Notations.xml";
    std::replace(notations.begin(), notations.end(), L'/', L'\\');
    const std::wstring partwise = TempPath(L"stv-bench-partwise.xml");
    const std::wstring timewise = TempPath(L"stv-bench-timewise.xml");
    const std::string partwiseText = Generated(false), timewiseText = Generated(true);
    if (!WriteText(partwise, partwiseText) || !WriteText(timewise, timewiseText)) {
        std::fprintf(stderr, "cannot write the generated documents\n");
        return 1;
    }
    std::wprintf(L"generated documents: %zu KB partwise, %zu KB timewise; times are the best of the rounds\n",
                 partwiseText.size() / 1024, timewiseText.size() / 1024);
    // The box every MusicXML import shows, on its own: part of each ImportFile figure.
    double box = 1e30;
    // Shown and closed as a pair in each round, the lowest time kept, to be set against the
    // ImportFile figures.
    for (int r = 0; r < 5; ++r) {
        const double t = Now();
        ShowPleaseWait(46);
        ClosePleaseWait();
        box = std::min(box, Now() - t);
    }
    std::wprintf(L"Please Wait box shown, painted and closed: %.1f ms\n", box);
    Run(L"32a-Notations", notations, 7);
    Run(L"generated 16x1000 partwise", partwise, 2);
    Run(L"generated 16x1000 timewise", timewise, 2);
    // Only now, since every round of Run opens its file again.
    DeleteFileW(partwise.c_str());
    DeleteFileW(timewise.c_str());
    return 0;
}
