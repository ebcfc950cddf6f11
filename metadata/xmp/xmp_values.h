// Text forms of the values inside an XMP packet: whole numbers, numbers with units, dates and the
// numbers of a region rectangle. Numbers are read and written with "." whatever the locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/types.h"

namespace vl {

// Space, tab, CR and LF removed from both ends.
WideString TrimXmlSpace(std::u16string_view text);

// Leading spaces, then an optional sign and decimal digits, or "$", "x" or "0x" and hexadecimal
// digits (up to the 32-bit pattern), and nothing after them. False when the text is anything else
// or out of range.
bool ParseXmpWholeNumber(std::u16string_view text, int32_t& value);
// The same syntax read up to the first character that does not belong ("1200px" gives 1200,
// "-50px" gives -50); 0 when no digit was read. Digits that would overflow are not read.
int32_t ParseXmpLenientNumber(std::u16string_view text);

// Year, month and day from characters 1-4, 6-7 and 9-10. False for a text shorter than 10
// characters (the field stays as it is); otherwise date becomes that day, or 0 when it is none.
bool ParseXmpDate(std::u16string_view text, TDateTime& date);
// YYYY-MM-DD with a four-digit year; empty for a value that is no day of the years 1 to 9999.
WideString XmpDateText(TDateTime date);

// At most six decimals, no trailing zeros, at least one digit before the point ("0.25", "1").
WideString XmpRegionNumber(float value);
// Spaces removed, split at commas; exactly four finite numbers give true and X, Y, Width, Height.
bool ParseXmpRectangle(std::u16string_view text, float& x, float& y, float& width, float& height);

}  // namespace vl
