/*
 * Checks a grid that files links into cells by coordinate and calls a function for the owners
 * found near a point. The fixture lays 50 by 50 cells over 4000 by 4000 units, so a cell is 80
 * units wide. A test inserts links, runs an area visit, and compares the owners written into a
 * Visit, whose order counts as much as its content. Links live on the test's stack, and the grid
 * joins them into a ring per cell.
 */
#include "server/streaming/sector_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Travels through the void context pointer of ForEachInArea. RemoveOwnLink also needs pGrid, so a
// test that uses it must set that field before the walk.
struct Visit {
    std::vector<void*> owners;
    CSectorGrid* pGrid = nullptr;
    SectorLink* pRemoveWhenVisited = nullptr;
};

bool RecordOwner(void* pOwner, void* pContext) {
    Visit* pVisit = static_cast<Visit*>(pContext);
    pVisit->owners.push_back(pOwner);
    return true;
}

// The cast back to SectorLink holds only because InsertAt passes the link as its own owner.
bool RemoveOwnLink(void* pOwner, void* pContext) {
    Visit* pVisit = static_cast<Visit*>(pContext);
    pVisit->owners.push_back(pOwner);
    pVisit->pGrid->Remove(static_cast<SectorLink*>(pOwner));
    return true;
}

class SectorGridTest : public ::testing::Test {
protected:
    // A column is (x + 2400) / 80 and a row (y + 2000) / 80, rounded down. The cell numbers
    // expected below rest on these bounds.
    void SetUp() override { grid.Init(-2400.0f, -2000.0f, 1600.0f, 2000.0f, 50, 50); }

    // Owners are the links themselves, so a callback can find its own link.
    void InsertAt(SectorLink* pLink, float fX, float fY) { grid.Insert(pLink, pLink, fX, fY); }

    std::vector<void*> VisitArea(float fX, float fY, float fRadius) {
        Visit visit;
        grid.ForEachInArea(fX, fY, fRadius, &RecordOwner, &visit);
        return visit.owners;
    }

    CSectorGrid grid;
};

// Init is never called here, so there are no cells. Insert must leave the link unlinked, and the
// lookups must answer without dividing by a cell size or touching a cell.
TEST(SectorGridWithoutCells, IgnoresEveryCall) {
    CSectorGrid grid;
    SectorLink link;
    int owner = 0;
    grid.Insert(&owner, &link, 0.0f, 0.0f);
    EXPECT_EQ(link.pOwner, nullptr);
    grid.Move(&owner, &link, 10.0f, 10.0f);
    EXPECT_EQ(link.pOwner, nullptr);
    grid.Remove(&link);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
    EXPECT_EQ(grid.GetColumn(500.0f), 0);
    EXPECT_EQ(grid.GetRow(500.0f), 0);
    Visit visit;
    grid.ForEachInArea(0.0f, 0.0f, 1000.0f, &RecordOwner, &visit);
    EXPECT_TRUE(visit.owners.empty());
}

// Counts are clamped to the range 1 to 100. An axis whose minimum is not below its maximum gets
// both of its default bounds back, while the other axis keeps what was passed: x from 100 to 100
// becomes -2400 to 1600, and y stays 0 to 50.
TEST(SectorGridInit, ClampsCountsAndReplacesBadBounds) {
    struct Case {
        float fMinX, fMinY, fMaxX, fMaxY;
        int32_t nColumns, nRows;
        float fWantMinX, fWantMinY, fWantMaxX, fWantMaxY;
        int32_t nWantColumns, nWantRows;
    };
    const Case cases[] = {
        {-2400, -2000, 1600, 2000, 0, -5, -2400, -2000, 1600, 2000, 1, 1},
        {-2400, -2000, 1600, 2000, 150, 100, -2400, -2000, 1600, 2000, 100, 100},
        {5000, -2000, 1600, 2000, 50, 50, -2400, -2000, 1600, 2000, 50, 50},
        {100, 0, 100, 50, 50, 50, -2400, 0, 1600, 50, 50, 50},
        {0, 10, 100, -10, 10, 10, 0, -2000, 100, 2000, 10, 10},
    };
    for (const Case& c : cases) {
        CSectorGrid grid;
        grid.Init(c.fMinX, c.fMinY, c.fMaxX, c.fMaxY, c.nColumns, c.nRows);
        EXPECT_EQ(grid.GetMinX(), c.fWantMinX);
        EXPECT_EQ(grid.GetMinY(), c.fWantMinY);
        EXPECT_EQ(grid.GetMaxX(), c.fWantMaxX);
        EXPECT_EQ(grid.GetMaxY(), c.fWantMaxY);
        EXPECT_EQ(grid.GetColumnCount(), c.nWantColumns);
        EXPECT_EQ(grid.GetRowCount(), c.nWantRows);
        // The width must come from the corrected values: 4000 / 50 = 80 in the fourth case, 100 /
        // 10 = 10 in the last.
        EXPECT_EQ(grid.GetCellWidth(), (c.fWantMaxX - c.fWantMinX) / c.nWantColumns);
    }
}

TEST_F(SectorGridTest, MapsCoordinatesToCellsAndClampsOutsiders) {
    EXPECT_EQ(grid.GetCellWidth(), 80.0f);
    EXPECT_EQ(grid.GetColumn(-2400.0f), 0);
    // A cell owns its lower edge: 79.5 / 80 still rounds down to column 0, while -2320 gives
    // exactly 80 / 80 = 1.
    EXPECT_EQ(grid.GetColumn(-2320.5f), 0);
    EXPECT_EQ(grid.GetColumn(-2320.0f), 1);
    EXPECT_EQ(grid.GetColumn(1599.0f), 49);
    // The upper bound computes to 4000 / 80 = 50, one past the last column, and has to be pulled
    // back to 49.
    EXPECT_EQ(grid.GetColumn(1600.0f), 49);
    EXPECT_EQ(grid.GetColumn(9000.0f), 49);
    EXPECT_EQ(grid.GetColumn(-9000.0f), 0);
    EXPECT_EQ(grid.GetRow(0.0f), 25);
    EXPECT_EQ(grid.GetCell(-3, 70), grid.GetCell(0, 49));
}

// Converting a NaN, an infinity or a far-out quotient to an integer was
// undefined; such coordinates must land in a border cell.
TEST_F(SectorGridTest, NonFiniteAndHugeCoordinatesFallIntoBorderCells) {
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(grid.GetColumn(kInf), 49);
    EXPECT_EQ(grid.GetColumn(-kInf), 0);
    EXPECT_EQ(grid.GetColumn(kNaN), 0);
    EXPECT_EQ(grid.GetRow(3.0e38f), 49);
    EXPECT_EQ(grid.GetRow(-3.0e38f), 0);

    SectorLink link;
    InsertAt(&link, kNaN, kInf);
    // The cell's head is part of the ring, so a link that is alone in its cell has the head as its
    // predecessor.
    EXPECT_EQ(link.pPrevious, grid.GetCell(0, 49));
    EXPECT_EQ(VisitArea(-2390.0f, 1990.0f, 1.0f), std::vector<void*>{&link});
}

TEST_F(SectorGridTest, CallsBackNewestFirstWithinACell) {
    SectorLink l1, l2, l3;
    InsertAt(&l1, 10.0f, 10.0f);
    InsertAt(&l2, 20.0f, 20.0f);
    InsertAt(&l3, 30.0f, 30.0f);
    // The square from 14 to 16 does not reach the links at 20 and 30, yet they are reported: the
    // visit works by whole cells and leaves exact distances to the callback.
    EXPECT_EQ(VisitArea(15.0f, 15.0f, 1.0f), (std::vector<void*>{&l3, &l2, &l1}));
}

TEST_F(SectorGridTest, WalksColumnsOuterAndRowsInner) {
    SectorLink inColumn0Row1, inColumn1Row0;
    // Cells (column 30, row 26) and (column 31, row 25).
    InsertAt(&inColumn0Row1, 10.0f, 90.0f);
    InsertAt(&inColumn1Row0, 90.0f, 10.0f);
    // The square from 40 to 120 covers columns 30 and 31 and rows 25 and 26. A walk with rows
    // outside would meet (31, 25) before (30, 26) and reverse this list.
    EXPECT_EQ(VisitArea(80.0f, 80.0f, 40.0f), (std::vector<void*>{&inColumn0Row1, &inColumn1Row0}));
}

TEST_F(SectorGridTest, SeesOnlyCellsOverlappingTheSquare) {
    SectorLink near, far;
    InsertAt(&near, 100.0f, 100.0f);
    InsertAt(&far, 400.0f, 100.0f);
    // The square from 0 to 200 covers columns 30 to 32. The far link sits in column 35, since 2800
    // / 80 = 35.
    EXPECT_EQ(VisitArea(100.0f, 100.0f, 100.0f), std::vector<void*>{&near});
}

// With both edges of the square clamped into the grid, a negative or NaN
// radius at a point beyond the edge used to visit that border cell.
TEST_F(SectorGridTest, NegativeOrNaNRadiusVisitsNothing) {
    SectorLink link;
    InsertAt(&link, 1550.0f, 0.0f);
    // The edges 5001 and 4999 both clamp to column 49, where the link lies, so the radius itself
    // has to be checked before the clamping.
    EXPECT_TRUE(VisitArea(5000.0f, 0.0f, -1.0f).empty());
    EXPECT_TRUE(VisitArea(1550.0f, 0.0f, -0.5f).empty());
    EXPECT_TRUE(VisitArea(1550.0f, 0.0f, std::nanf("")).empty());
    // Zero is a valid radius and visits the cell that holds the point.
    EXPECT_EQ(VisitArea(1550.0f, 0.0f, 0.0f), std::vector<void*>{&link});
}

TEST_F(SectorGridTest, InsertingALinkFromAnotherCellMovesIt) {
    SectorLink link;
    InsertAt(&link, 0.0f, 0.0f);
    // The link is still in its first cell here. Insert has to unhook it from there, or the old
    // ring would go on pointing at it.
    InsertAt(&link, 1000.0f, 1000.0f);
    EXPECT_TRUE(VisitArea(0.0f, 0.0f, 1.0f).empty());
    EXPECT_EQ(VisitArea(1000.0f, 1000.0f, 1.0f), std::vector<void*>{&link});
    grid.Move(&link, &link, 0.0f, 0.0f);
    EXPECT_EQ(VisitArea(0.0f, 0.0f, 1.0f), std::vector<void*>{&link});
}

TEST_F(SectorGridTest, RemovingTwiceIsHarmless) {
    SectorLink a, b;
    InsertAt(&a, 0.0f, 0.0f);
    InsertAt(&b, 0.0f, 0.0f);
    grid.Remove(&a);
    EXPECT_EQ(a.pOwner, nullptr);
    EXPECT_EQ(a.pNext, nullptr);
    EXPECT_EQ(a.pPrevious, nullptr);
    // The first removal cleared the link's pointers, which is how the second can tell that there
    // is nothing to unhook.
    grid.Remove(&a);
    EXPECT_EQ(VisitArea(0.0f, 0.0f, 1.0f), std::vector<void*>{&b});
}

TEST_F(SectorGridTest, CallbackMayRemoveItsOwnLink) {
    SectorLink l1, l2, l3;
    InsertAt(&l1, 0.0f, 0.0f);
    InsertAt(&l2, 0.0f, 0.0f);
    InsertAt(&l3, 0.0f, 0.0f);
    Visit visit;
    visit.pGrid = &grid;
    // Remove clears the link's pNext, so the walk must have fetched the next link before it calls
    // back.
    grid.ForEachInArea(0.0f, 0.0f, 1.0f, &RemoveOwnLink, &visit);
    EXPECT_EQ(visit.owners, (std::vector<void*>{&l3, &l2, &l1}));
    EXPECT_TRUE(VisitArea(0.0f, 0.0f, 1.0f).empty());
    SectorLink* pHead = grid.GetCell(grid.GetColumn(0.0f), grid.GetRow(0.0f));
    // An empty cell is a head that points to itself in both directions.
    EXPECT_EQ(pHead->pNext, pHead);
    EXPECT_EQ(pHead->pPrevious, pHead);
}

}  // namespace
