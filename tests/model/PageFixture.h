// A score laid out on pages for geometry and hit tests: staves of given row
// counts, pages of systems of a fixed number of measures, every row shown,
// line space 6, rows 60 points apart, systems 200 points apart down a page
// (page 0 placed).
// Measures are 100 points wide with a start width of 10 and stand from
// x = 40 on; page frame (36, 36, 576, 756); no horizontal offset.
#pragma once

#include <vector>

#include "OpenScoreFixture.h"
#include "RecordBuilder.h"
#include "model/EventTypes.h"

class PageFixture : public OpenScoreFixture {
protected:
    static constexpr int kMeasureWidth = 100;
    static constexpr int kStartWidth = 10;
    static constexpr int kFirstX = 40;

    static int RowTop(int systemOnPage, int row) { return 100 + 200 * systemOnPage + 60 * row; }
    static int Reference(int systemOnPage, int row) { return RowTop(systemOnPage, row) + 24 + 6; }

    void Build(std::initializer_list<int> staffRows, const std::vector<int>& systemsPerPage, int measuresPerSystem)
    {
        SetStaves(staffRows);
        ScoreHeader& header = CurrentDocument->header;
        const int rows = header.rowCount;
        std::vector<uint8_t> staffBytes;
        int staff = 0;
        for (int count : staffRows) {
            for (int r = 0; r < count; ++r)
                staffBytes.push_back(static_cast<uint8_t>(staff | (r << 6)));
            ++staff;
        }
        ViewState& view = *CurrentView;
        view.pageFrame[0] = 36;
        view.pageFrame[1] = 36;
        view.pageFrame[2] = 576;
        view.pageFrame[3] = 756;
        view.leftOffset = 0;
        view.linearView = 0;
        view.currentPage = 0;
        view.singleVoiceMode = 0;

        SystemNode* tail = &header.systemHead;
        int systems = 0;
        for (size_t p = 0; p < systemsPerPage.size(); ++p) {
            for (int i = 0; i < systemsPerPage[p]; ++i) {
                auto* node = static_cast<SystemNode*>(
                    AllocHeapBlock(int32_t(sizeof(SystemNode) + rows * sizeof(SystemStaffEntry))));
                ASSERT_NE(node, nullptr);
                node->size = static_cast<uint16_t>(kSystemNodeStoredSize + rows * sizeof(SystemStaffEntry));
                node->y = static_cast<int16_t>(RowTop(i, 0) - 36);
                node->measureCount = static_cast<int16_t>(measuresPerSystem);
                node->entries = reinterpret_cast<SystemStaffEntry*>(node + 1);
                for (int r = 0; r < rows; ++r) {
                    SystemStaffEntry& e = node->entries[r];
                    e.size = 2;
                    e.flags = 1;
                    e.staffRow = staffBytes[r];
                    e.index = static_cast<uint8_t>(r);
                    e.lineSpace = 6;
                    e.top = static_cast<int16_t>(RowTop(i, r));
                    e.bottom = static_cast<int16_t>(e.top + 24);
                    e.lyricLine = static_cast<int16_t>(e.bottom + 6);
                    e.rowDistance = static_cast<int16_t>(r > 0 ? 60 : i > 0 ? 200 - 60 * (rows - 1) : 0);
                }
                tail->next = node;
                tail = node;
                ++systems;
            }
        }
        header.systemCount = static_cast<uint16_t>(systems);
        for (int s = 0; s < header.staffCount; ++s)
            for (int r = 0; r < 4; ++r)
                CurrentStaves[s].size[r] = 2;
        for (size_t p = 0; p < systemsPerPage.size(); ++p)
            ASSERT_NE(InsertPage(static_cast<uint16_t>(p), static_cast<int16_t>(-systemsPerPage[p])), nullptr);
        RenumberSystemsAndPages();
        ASSERT_EQ(EnsureMeasure(static_cast<uint16_t>(systems * measuresPerSystem - 1)), 1);
        for (int m = 0; m < systems * measuresPerSystem; ++m) {
            MeasureNode* node = DocumentMeasure(m);
            node->attr.position = kFirstX + kMeasureWidth * (m % measuresPerSystem);
            node->attr.leftOffset = kStartWidth;
            node->attr.contentWidth = kMeasureWidth;
            node->attr.timeWidth = kMeasureWidth - kStartWidth;
            node->attr.measureTicks = 960;
        }
        // Placing the rows of page 0 gives them the same positions.
        PositionPageStaves(0);
        ASSERT_EQ(GetSystemNode(0)->entries[0].top, RowTop(0, 0));
        ASSERT_EQ(GetSystemNode(0)->entries[rows - 1].lyricLine, Reference(0, rows - 1));
    }

    // A record of `length` bytes in a measure with time, kind, voice, staff
    // byte, code and position.
    static uint8_t* Add(int16_t measure, uint8_t kind, uint8_t length, uint16_t time, int16_t x, uint8_t staffByte = 0,
                        uint8_t voice = 0, uint8_t code = 0)
    {
        uint8_t* ev =
            RecordBuilder(kind, code).Length(length).Time(time).Voice(voice).StaffRow(staffByte).X(x).AddTo(measure);
        EXPECT_NE(ev, nullptr);
        return ev;
    }

    // A quarter note (or raw note) at a staff position.
    static uint8_t* AddNote(int16_t measure, uint16_t time, int16_t x, int8_t position, uint8_t voice = 0,
                            uint8_t staffByte = 0, uint8_t kind = KindNote)
    {
        uint8_t* note = Add(measure, kind, kNoteLength, time, x, staffByte, voice, 3);
        if (note) {
            note[12] = static_cast<uint8_t>(position);
            SetEvU16(note, 16, 240);
        }
        return note;
    }
};
