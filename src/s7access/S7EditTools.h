#pragma once

#include "common/TableRanges.h"
#include "s7access/S7RuleList.h"

#include <vector>

// Whether the field holds a whole number (a port, an address, a position...).
bool s7FieldIsNumber(S7Field field);

// The number of bytes a rule's value takes in the data array, counted as the
// image compiler counts it: from Data_Type, and for a String from Str Len.
int s7RuleDataLength(const S7RuleList& list, int rule);

// Fill series: in each column of the selection, the first selected cell
// starts a series that continues into the other selected cells of the column.
// PLC Add and PLC Bit follow the PLC's layout of a data block: each variable
// after the one of the rule above, a Bit on the next bit (0 to 7, then the
// next byte), a Byte or Char on the next byte, anything larger on the next
// even byte, a String taking its length + 2 bytes (after a STRING[16] at 16 a
// Word is at 34). Position and Start Bit follow the converter's data array:
// each rule after the one above by its data length, Bits sharing a byte
// (Start Bit 0 to 7); a rule that is no Bit has Start Bit 0. The other number
// columns grow by 1; a text ending in a number ("Motor 7", an address) counts that
// number up; any other cell is copied as fill down copies it. When no column
// has more than one selected cell, each selected cell continues the cell
// above it. An empty first cell is copied too. A number column whose first
// cell holds a text that is no number, or a value past a list's end
// (Position 1500, bit 8), refuses the fill and nothing changes.
RangeEdit fillSeries(S7RuleList& list, const std::vector<CellPos>& selection);
