/*
 * Builds small score documents from strings, converts them into the current score and copies its
 * event records out for comparison. The builders nest: notes go into a measure, measures into a
 * part, and ScoreXml closes the document that Convert walks and converts. SetUp opens the score
 * that Convert writes to, and the record helpers read whichever score is current.
 */
#include "XmlConversionFixture.h"

#include "../model/OpenScoreFixture.h"
#include "model/LiveEvents.h"
#include "render/Render.h"

void XmlConversion::SetUp()
{
    FreshScore();
}

void XmlConversion::TearDown()
{
    OpenScoreFixture::CloseAllDocuments();
}

void OpenFreshScore()
{
    OpenScoreFixture::CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ComputePageMetrics();
}

uint16_t XmlConversion::Convert(const std::string& xml)
{
    WalkedXml walked(xml);
    EXPECT_NE(walked.root, nullptr) << "the document is well formed";
    // Cleared first, so the status a test sees afterwards comes from this conversion.
    FileStatus = kFileOk;
    return ConvertMusicXmlScore(walked.reader.score);
}

std::string ScoreXml(const std::string& header, const std::string& parts)
{
    // A header with its own part list is kept as it stands, so the document has one list.
    const std::string list = header.find("<part-list") == std::string::npos ? "<part-list/>" : "";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">" + header + list + parts +
           "</score-partwise>\n";
}

std::string PartXml(const std::string& measures, int index)
{
    return "<part id=\"P" + std::to_string(index) + "\">" + measures + "</part>";
}

std::string MeasureXml(const std::string& content)
{
    return "<measure number=\"1\">" + content + "</measure>";
}

std::string NoteXml(const char* step, int octave, int duration, const std::string& extra)
{
    return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + extra + "</note>";
}

std::vector<std::vector<uint8_t>> Records(int measure, uint8_t kind)
{
    std::vector<std::vector<uint8_t>> records;
    // Each record is copied by its own length, so the copies outlive later changes to the measure.
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* record) {
        if (kind == kAnyKind || EventKind(record) == kind)
            records.emplace_back(record, record + EventLength(record));
    });
    return records;
}

void ForEachRecord(int measure, const std::function<void(uint8_t*)>& visit)
{
    ForEachLive(DocumentMeasure(measure), visit);
}
