// Conversions between the text forms of metadata values and numbers or date-times: the IPTC time of
// day, EXIF rationals ("n/d") both ways and the EXIF date-time text. Numbers are read and written
// with "." as the decimal separator and dates with ":" whatever the process locale.
#pragma once

#include "platform/core/types.h"

namespace vl {

// "HHMMSS" with an optional zone ("143000+0100") or "HH:MM:SS" / "HH.MM.SS" / "HH-MM-SS" as a time
// of day; anything after the seconds is ignored. 0 for text of 5 characters or fewer, a part that
// is no number or a time out of range. Never raises.
TDateTime IPTCTimeToTime(const WideString& s);

// The continued-fraction approximation "n/d" of x with d <= 1e9 and |n| <= 2^31 - 1 ("0.5" gives
// "1/2", "0" gives "0/1"). A number of magnitude 2^31 or more, an infinity or not-a-number raises
// EConvertError (msg::kRationalOutOfRange / msg::kNotANumber).
WideString RealToRationalText(double x);

// "n/d" as n / d, or one decimal number. Each part of n/d is an integer from -2^31 to 2^32 - 1
// (a signed or an unsigned 32-bit value, taken as written). EConvertError: msg::kNotANumber,
// msg::kDivisionByZero, msg::kRationalOutOfRange for a part outside 32 bits, or the platform's
// integer message for a part that is no integer. More than two parts, or none, give 0.
double RationalTextToReal(const WideString& s);

// "YYYY:MM:DD HH:MM:SS" read by fixed positions (the separators are not examined); 0 unless the
// text has exactly 19 characters and every part is a number. An impossible date or time raises the
// platform's EConvertError.
TDateTime ExifTextToDateTime(const WideString& s);

// "YYYY:MM:DD HH:MM:SS"; a value outside the years 1 to 9999 gives the empty text.
WideString DateTimeToExifText(TDateTime d);

}  // namespace vl
