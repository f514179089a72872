// Cell lookup while cells come in file order (binary search) and after the
// first cell out of order (hash index), across removals.
#include <gtest/gtest.h>

#include <set>

#include "workbook/workbook.h"

namespace quill {
namespace {

void ExpectAllFound(TCells& cells, const std::vector<std::pair<uint32_t, uint32_t>>& stored) {
    for (auto [row, col] : stored) {
        TCell cell;
        ASSERT_TRUE(cells.FindCell(row, col, cell)) << row << "," << col;
        EXPECT_EQ(cell.Value().number, row * 1000.0 + col);
    }
    TCell none;
    EXPECT_FALSE(cells.FindCell(3, 7, none));
    EXPECT_FALSE(cells.FindCell(100000, 0, none));
    // A scan row by row, column by column, as sheet reading goes: runs of
    // missing cells between stored ones, and a step back now and then.
    std::set<std::pair<uint32_t, uint32_t>> held(stored.begin(), stored.end());
    for (uint32_t row = 0; row < 410; ++row)
        for (uint32_t col : {0u, 1u, 3u, 4u, 2u, 5u, 6u, 7u}) {
            TCell cell;
            EXPECT_EQ(cells.FindCell(row, col, cell), held.count({row, col}) == 1) << row << "," << col;
        }
    // As the sheet reader goes: the next row's number first, then this row's
    // values; and lookups anywhere, near and far.
    for (uint32_t row = 0; row < 410; ++row) {
        TCell cell;
        EXPECT_EQ(cells.FindCell(row + 1, 0, cell), held.count({row + 1, 0}) == 1) << row + 1;
        for (uint32_t col : {0u, 1u, 2u, 5u, 7u})
            EXPECT_EQ(cells.FindCell(row, col, cell), held.count({row, col}) == 1) << row << "," << col;
    }
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        const uint32_t row = (state >> 8) % 420, col = (state >> 4) % 8;
        TCell cell;
        ASSERT_EQ(cells.FindCell(row, col, cell), held.count({row, col}) == 1) << row << "," << col;
    }
}

// A sheet whose cells hold row * 1000 + column, and the places stored.
struct NumberedCells {
    TWorkbook wb{1};
    TCells& cells = wb.Sheets().GetSheet(0).Cells();
    std::vector<std::pair<uint32_t, uint32_t>> stored;
    void Store(uint32_t row, uint32_t col) {
        cells.GetCell(row, col).SetNumber(row * 1000.0 + col);
        stored.emplace_back(row, col);
    }
};

TEST(CellsLookupTest, CellsInAndOutOfFileOrderAreFoundAlike) {
    NumberedCells sheet;
    TCells& cells = sheet.cells;
    std::vector<std::pair<uint32_t, uint32_t>>& stored = sheet.stored;
    auto store = [&](uint32_t row, uint32_t col) { sheet.Store(row, col); };
    for (uint32_t row = 0; row < 300; ++row)
        for (uint32_t col : {0u, 2u, 5u}) store(row, col);
    ExpectAllFound(cells, stored);
    // The same cell again is found, not stored twice.
    cells.GetCell(10, 2).SetNumber(10002);
    EXPECT_EQ(cells.Count(), 900);

    // Removal keeps the order.
    cells.ClearCellsRange(100, 199, 0, 255);
    std::erase_if(stored, [](auto p) { return p.first >= 100 && p.first <= 199; });
    ExpectAllFound(cells, stored);

    // Cells out of order from here on.
    store(150, 1);
    store(0, 1);
    store(400, 0);
    store(120, 3);
    ExpectAllFound(cells, stored);
    cells.ClearCellsRange(0, 0, 0, 255);
    std::erase_if(stored, [](auto p) { return p.first == 0; });
    ExpectAllFound(cells, stored);
    EXPECT_EQ(cells.Count(), int(stored.size()));
}

// Values found through the row index are those the search finds, and a cell
// stored or removed after indexing is seen (the index is dropped).
TEST(CellsLookupTest, TheRowIndexFindsWhatTheSearchFinds) {
    NumberedCells sheet;
    TCells& cells = sheet.cells;
    std::set<std::pair<uint32_t, uint32_t>> held;
    auto store = [&](uint32_t row, uint32_t col) {
        sheet.Store(row, col);
        held.insert({row, col});
    };
    // Rows of different shapes, so that a lookup starting where the last
    // one stood in its row has to look left and right of it.
    for (uint32_t row = 0; row < 300; ++row)
        if (row % 7 != 3)
            for (uint32_t col : {0u, 1u, 2u, 5u, 6u})
                if ((col != 1 || row % 5 == 0) && (col != 6 || row % 3 == 0) && (col != 0 || row % 4 != 1))
                    store(row, col);
    const auto expectValues = [&](const char* when) {
        SCOPED_TRACE(when);
        uint32_t cursor = 0;
        for (uint32_t row = 0; row < 320; ++row)
            for (uint32_t col : {7u, 0u, 1u, 5u, 2u, 6u}) {
                const TCellValueView v = cells.ValueAt(row, col, cursor);
                if (held.count({row, col})) {
                    ASSERT_EQ(v.kind, TCellValueKind::Number) << row << "," << col;
                    EXPECT_EQ(v.number, row * 1000.0 + col);
                } else {
                    ASSERT_EQ(v.kind, TCellValueKind::Empty) << row << "," << col;
                }
            }
    };
    expectValues("searched");
    cells.IndexRows();
    expectValues("indexed");
    // Indexed, the columns that hold no cell are known; after a store, not.
    for (uint32_t col = 0; col < 10; ++col)
        EXPECT_EQ(cells.ColumnMayHoldCells(col), col <= 2 || col == 5 || col == 6) << col;
    EXPECT_FALSE(cells.ColumnMayHoldCells(70000));
    // Only the rows to be read count: row 3 holds nothing, row 1 columns 2 and 5.
    cells.IndexRows(3, 4);
    for (uint32_t col = 0; col < 10; ++col) EXPECT_FALSE(cells.ColumnMayHoldCells(col)) << col;
    cells.IndexRows(1, 2);
    for (uint32_t col = 0; col < 10; ++col) EXPECT_EQ(cells.ColumnMayHoldCells(col), col == 2 || col == 5) << col;
    cells.IndexRows();
    store(305, 8);  // after the last cell, in a column that held none
    EXPECT_TRUE(cells.ColumnMayHoldCells(8));
    expectValues("a cell stored after indexing");
    cells.IndexRows();
    cells.ClearCellsRange(10, 20, 0, 255);
    std::erase_if(held, [](auto p) { return p.first >= 10 && p.first <= 20; });
    expectValues("cells removed after indexing");
    cells.IndexRows();
    store(5, 1);  // out of order: no index from here on
    cells.IndexRows();
    expectValues("cells out of order");
}

}  // namespace
}  // namespace quill
