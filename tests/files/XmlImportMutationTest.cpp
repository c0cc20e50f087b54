// Damaged MusicXML documents through the import dispatcher: documents of the test material with
// bits flipped, cut short, and with boundary numbers (0, -1, 16, 255, 2^31) written into the
// elements that count, place and size things. No import may crash or hang; each either stands
// or fails cleanly with the disk-error box and nothing left behind.
// STV_XML_MUTATIONS and STV_XML_SEED run the same harness longer (tools/fuzz-musicxml.sh).
#include "PleaseWaitRecorder.h"
#include "XmlImportFixture.h"

#include "../model/OpenScoreFixture.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"

namespace {

// A variable that is set but empty counts as unset. Text that does not start with a number reads
// as 0.
unsigned long EnvironmentNumber(const char* name, unsigned long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

int g_boxCount = 0;

// Answers at once, so an import that reports an error does not wait for a user, and counts so the
// test can demand exactly one box for each failure.
int WINAPI CountBox(HWND, LPCWSTR, LPCWSTR, UINT)
{
    ++g_boxCount;
    return IDOK;
}

const char* const kNumberElements[] = {
    "duration", "divisions", "voice", "staff", "octave", "alter", "fifths", "beats", "beat-type",
    "actual-notes", "normal-notes", "tuplet-number", "midi-channel",
};
// The last value is one more than a signed 32-bit integer can hold.
const char* const kBoundaryValues[] = {"0", "-1", "16", "255", "2147483648"};

using Random = std::mt19937;

// An index from 0 to n - 1. For n = 0 it gives 0 instead of letting n - 1 wrap, so a caller must
// not use the result to index something empty.
size_t Below(Random& random, size_t n)
{
    return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random) : 0;
}

// The places where an element's content starts and ends, for every occurrence.
std::vector<std::pair<size_t, size_t>> Contents(const std::string& text, const std::string& element)
{
    // Only tags without attributes match. For "voice" in "<voice>1</voice>" the pair is (7, 8):
    // the offset just behind the opening tag and the offset of the closing one.
    std::vector<std::pair<size_t, size_t>> found;
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t end = text.find(close, at);
        if (end == std::string::npos)
            break;
        found.emplace_back(at + open.size(), end);
    }
    return found;
}

// A clef's number attribute set to the value (added when it has none).
bool SetClefNumber(std::string& text, const std::string& value, Random& random)
{
    std::vector<size_t> clefs;
    // The character after "<clef" has to be a space or '>', which keeps out longer names such as
    // "<clef-octave-change>".
    for (size_t at = text.find("<clef"); at != std::string::npos; at = text.find("<clef", at + 1))
        if (at + 5 < text.size() && (text[at + 5] == ' ' || text[at + 5] == '>'))
            clefs.push_back(at);
    if (clefs.empty())
        return false;
    const size_t at = clefs[Below(random, clefs.size())];
    const size_t end = text.find('>', at);
    const size_t number = text.find("number=\"", at);
    // A number found beyond this tag's '>' belongs to a later element and must not be changed in
    // the clef's place.
    if (number != std::string::npos && number < end) {
        // 8 is the length of number=" so start is the first character of the value; with 16,
        // number="2" becomes number="16".
        const size_t start = number + 8, stop = text.find('"', start);
        text.replace(start, stop - start, value);
    } else {
        text.insert(at + 5, " number=\"" + value + "\"");
    }
    return true;
}

// Applies one kind of damage to its own copy of the text, so the original serves later rounds
// unchanged. A quarter of the draws flip bits, a quarter cut the text and half write a boundary
// number. The text must not be empty. what receives a description for the failure trace.
std::string Mutate(std::string text, Random& random, std::string& what)
{
    switch (Below(random, 4)) {
    case 0: {
        // One to eight flips. Two of them may hit the same bit and cancel out.
        const size_t flips = 1 + Below(random, 8);
        for (size_t i = 0; i < flips; ++i)
            text[Below(random, text.size())] ^= static_cast<char>(1u << Below(random, 8));
        what = "flipped bits";
        return text;
    }
    case 1:
        // The new length lies between 0 and size - 1, so at least one byte goes and the result may
        // be empty.
        text.resize(Below(random, text.size()));
        what = "cut at " + std::to_string(text.size());
        return text;
    default: {
        const std::string value = kBoundaryValues[Below(random, std::size(kBoundaryValues))];
        // One in six of these goes to a clef number, the rest to an element's content.
        if (Below(random, 6) == 0 && SetClefNumber(text, value, random)) {
            what = "clef number " + value;
            return text;
        }
        // A document may lack the element drawn, so there are as many draws as names. The same
        // name can come up twice, so all the draws may miss, and the text then stays as it was.
        for (size_t tries = 0; tries < std::size(kNumberElements); ++tries) {
            const std::string element = kNumberElements[Below(random, std::size(kNumberElements))];
            const auto places = Contents(text, element);
            if (places.empty())
                continue;
            // One occurrence, or all of them.
            if (Below(random, 3) == 0) {
                // Goes from back to front: a replacement of another length shifts only the text
                // behind it, so the offsets still to be used stay right.
                for (auto it = places.rbegin(); it != places.rend(); ++it)
                    text.replace(it->first, it->second - it->first, value);
                what = "every " + element + " " + value;
            } else {
                const auto& place = places[Below(random, places.size())];
                text.replace(place.first, place.second - place.first, value);
                what = element + " " + value;
            }
            return text;
        }
        what = "unchanged";
        return text;
    }
    }
}

std::string ReadText(const std::wstring& path)
{
    const std::vector<uint8_t> bytes = TempFolder::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

class XmlImportMutation : public XmlPlatformHeld {
protected:
    void SetUp() override
    {
        OpenScoreFixture::CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        previousBox_ = SetMessageBoxProc(CountBox);
    }
    // The documents are closed while the counting box is still in place, so a message shown during
    // closing cannot stop the run.
    void TearDown() override
    {
        OpenScoreFixture::CloseAllDocuments();
        SetMessageBoxProc(previousBox_);
    }
    MessageBoxProc previousBox_ = nullptr;
    PleaseWaitRecorder noBoxWindows_;
    TempFolder folder_;
};

TEST_F(XmlImportMutation, DamagedDocumentsImportOrFailCleanly)
{
    // The defaults are fixed, so an ordinary run repeats its damage. There are 13 originals, so 24
    // rounds use the first eleven twice and the last two once.
    const unsigned long count = EnvironmentNumber("STV_XML_MUTATIONS", 24);
    const unsigned long seed = EnvironmentNumber("STV_XML_SEED", 20261217);
    Random random(seed);
    std::vector<std::string> originals;
    for (const wchar_t* name :
         {L"01a-Pitches-Pitches.xml", L"03a-Rhythm-Durations.xml", L"11a-TimeSignatures.xml", L"12a-Clefs.xml",
          L"13a-KeySignatures.xml", L"23a-Tuplets.xml", L"32a-Notations.xml", L"33b-Spanners-Tie.xml",
          L"41a-MultiParts-Partorder.xml", L"43a-PianoStaff.xml", L"46d-PickupMeasure-ImplicitMeasures.xml",
          L"72a-TransposingInstruments.xml"}) {
        originals.push_back(ReadText(TestDataPath(std::wstring(L"musicxml/lilypond-suite/") + name)));
        // Stops here on an empty original, because Mutate indexes into the text.
        ASSERT_FALSE(originals.back().empty());
    }
    originals.push_back(ReadText(TestDataPath(L"musicxml/lilypond-suite-timewise/43a-PianoStaff.timewise.xml")));

    // The slot of the empty document opened in SetUp. After each round, imported or failed, it has
    // to be the current one again.
    const uint16_t before = CurrentDocumentIndex;
    unsigned long imported = 0, failed = 0;
    double slowest = 0;
    for (unsigned long i = 0; i < count; ++i) {
        std::string what;
        const std::string text = Mutate(originals[i % originals.size()], random, what);
        const std::wstring path = folder_.WriteFile(L"mutated.xml", std::vector<uint8_t>(text.begin(), text.end()));
        // Puts the round and its damage into the message of any assertion that fails below, which
        // with the seed is enough to repeat the case.
        SCOPED_TRACE("mutation " + std::to_string(i) + ": " + what);
        CWinFile* file = OpenWinFile(path.c_str());
        ASSERT_NE(file, nullptr);
        // Cleared for each round, so the checks below count only this import's boxes.
        g_boxCount = 0;
        const auto start = std::chrono::steady_clock::now();
        ImportFile(file, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, seconds);
        ASSERT_LT(seconds, 30.0) << "an import that hangs";
        ASSERT_EQ(PleaseWaitWindow, nullptr) << "the Please Wait box is closed";
        if (FileStatus == kFileOk) {
            ++imported;
            // Two: the empty document from SetUp and the imported one.
            ASSERT_EQ(OpenDocumentCount, 2);
            // After a successful import the file object is in use by the new document, so this
            // branch does not delete it.
            ASSERT_EQ(CurrentFile, file);
            ASSERT_EQ(g_boxCount, 0);
            // Closing the import and selecting the first document again gives the next round the
            // same starting state.
            CloseCurrentDocument();
            SelectDocument(before);
        } else {
            ++failed;
            // Out of memory is accepted beside invalid data, since a boundary number can ask for a
            // huge allocation. Any other status fails the test.
            ASSERT_TRUE(FileStatus == kFileInvalidData || FileStatus == kFileOutOfMemory) << FileStatus;
            ASSERT_EQ(g_boxCount, 1) << "a failure is shown once";
            ASSERT_EQ(OpenDocumentCount, 1) << "nothing left half-loaded";
            ASSERT_EQ(CurrentDocumentIndex, before);
            // After a failure no document holds the file, so the test frees it.
            delete file;
        }
    }
    std::printf("%lu mutated documents (seed %lu): %lu imported, %lu failed cleanly; slowest import %.2f s\n", count,
                seed, imported, failed, slowest);
    EXPECT_EQ(imported + failed, count);
}

}  // namespace
