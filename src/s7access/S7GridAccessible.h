#pragma once

// What screen readers and UI automation see of an S7 grid: a table of 512
// rows with a header row and a row-number column, every cell with its text,
// its check state and whether it is selected.
//
// Qt's own table interface answers a question about a cell past the last row
// or column with no cell at all, and the accessibility bridges use that
// answer without looking: a reader that asked whether the cell at row 512 was
// selected (one past the end, counted from 0) brought the whole program down.
// This interface answers every question about every row and column, with an
// empty cell that is not valid past the ends.
//
// Cells are made when first asked for and kept until the grid goes; a reader
// that walks the whole grid costs a few hundred bytes a cell.

// Makes the S7 grids use this interface. Idempotent.
void installS7GridAccessibility();
