// What the export tests share: event records built field by field and written
// into the current document's measures, and an export through ExportFile into
// a file the document owns, as the save dialog leaves it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "files/ScoreFiles.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

// An event record of the kind (and code) at its length, its fields then set
// one by one.
struct Record {
    std::vector<uint8_t> bytes;

    Record(uint8_t kind, uint8_t code, int time, int staff = 0, int row = 0, int voice = 0)
    {
        uint8_t buffer[256];
        const size_t length = MakeEventRecord(buffer, sizeof buffer, kind, code, static_cast<uint16_t>(time),
                                              static_cast<uint8_t>(voice), StaffRowByte(staff, row));
        EXPECT_NE(length, 0u);
        bytes.assign(buffer, buffer + length);
        SetEventX(bytes.data(), static_cast<int16_t>(10 + time / 8));
    }
    Record& Byte(int offset, int value)
    {
        bytes[size_t(offset)] = static_cast<uint8_t>(value);
        return *this;
    }
    Record& Word(int offset, int value)
    {
        SetEvU16(bytes.data(), offset, static_cast<uint16_t>(value));
        return *this;
    }
};

// Writes a copy of the record into a measure of the current document.
inline void PutRecord(int measure, const Record& record)
{
    uint8_t* at = OpenEventSpace(static_cast<int16_t>(measure), EventTime(record.bytes.data()),
                                 static_cast<uint16_t>(record.bytes.size()));
    ASSERT_NE(at, nullptr);
    std::memcpy(at, record.bytes.data(), record.bytes.size());
}

// Exports the current document as `kind` through ExportFile into a new file at
// `path` that the document owns; ExportFile's result, and the file's bytes
// (empty when none is left).
inline std::vector<uint8_t> ExportIntoOwnedFile(const std::wstring& path, int16_t kind, int* result)
{
    DeleteFileW(path.c_str());
    CWinFile* file = OpenWinFile(path.c_str());
    EXPECT_EQ(file->CreateNewFile(1), kFileOk);
    delete CurrentDocument->file;
    CurrentDocument->file = file;
    CurrentFile = file;
    *result = ExportFile(kind);
    return TempFolder::ReadAll(path);
}

// The current document as `staves` single staves of `measures` measures of
// 4/4 at tempo 100, velocities not humanized.
inline void MakeFourFourScore(int staves, int measures)
{
    ASSERT_EQ(CreateInitialLayout(static_cast<uint16_t>(staves), static_cast<int16_t>(measures), 1, 0), 1);
    ASSERT_EQ(CurrentDocument->header.measureCount, measures);
    for (int m = 0; m < measures; ++m) {
        MeasureAttributes& attr = DocumentMeasure(m)->attr;
        attr.tempo = 100;
        attr.beats = 4, attr.beatValue = 4, attr.beatTicks = 240, attr.measureTicks = 960;
    }
    CurrentDocument->settings.HumanizeVelocities = 0;
}
