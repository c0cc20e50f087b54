// Helpers of the MusicXML conversion tests: a new score for each conversion, small documents
// written as text, and the records of the converted score read back.
#pragma once

#include "XmlImportFixture.h"

#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Closes every score and opens a new one, as the import dispatcher does before an import.
void OpenFreshScore();

// Each test starts with a new score, current, on the page a machine without a printer has.
class XmlConversion : public XmlPlatformHeld {
protected:
    void SetUp() override;
    void TearDown() override;
    static void FreshScore() { OpenFreshScore(); }
    // Walks the document text into the model and converts it into the current score; the
    // conversion's result, FileStatus as it leaves it.
    static uint16_t Convert(const std::string& xml);
};

// A partwise document: header elements (an empty part list is added when they have none),
// then the parts.
std::string ScoreXml(const std::string& header, const std::string& parts);
// A part with the id P<index>.
std::string PartXml(const std::string& measures, int index);
std::string MeasureXml(const std::string& content);
// A pitched note with a duration; extra children follow the duration.
std::string NoteXml(const char* step, int octave, int duration, const std::string& extra = "");

constexpr uint8_t kAnyKind = 0xFF;
// Copies of the live records of a measure of the current score, in stored order.
std::vector<std::vector<uint8_t>> Records(int measure, uint8_t kind = kAnyKind);
// Visits the live records of a measure in place.
void ForEachRecord(int measure, const std::function<void(uint8_t*)>& visit);
