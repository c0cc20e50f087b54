// A test fixture with one new score open and current; every document is
// closed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "model/ScoreModel.h"

class OpenScoreFixture : public ::testing::Test {
public:
    static void CloseAllDocuments()
    {
        for (uint16_t slot = 0; slot < kMaxDocuments; ++slot) {
            if (DocumentSlots[slot]) {
                SelectDocument(slot);
                CloseCurrentDocument();
            }
        }
    }

    // Gives the score staves with the given row counts.
    static void SetStaves(std::initializer_list<int> rows)
    {
        int staff = 0, total = 0;
        for (int count : rows) {
            CurrentStaves[staff++].rows = static_cast<int8_t>(count);
            total += count;
        }
        CurrentDocument->header.staffCount = static_cast<uint8_t>(staff);
        CurrentDocument->header.rowCount = static_cast<uint8_t>(total);
    }

protected:
    void SetUp() override
    {
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
    }

    void TearDown() override { CloseAllDocuments(); }

};
