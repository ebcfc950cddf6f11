// Date-times in the form "Ddd, DD Mon YYYY HH:MM:SS" (weekday, day, month name, year, time), which
// the PNG text chunks use.
#pragma once

#include "platform/core/types.h"

namespace vl {

// "Ddd, DD Mon YYYY HH:MM:SS" read by fixed character positions (weekday, separators and any zone
// after the seconds are not examined); 0 when a part is no number or the date is impossible.
TDateTime RFC1123ToDateTime(const WideString& text);
// The same form, weekday and month in English, no zone; milliseconds dropped. A value outside the
// years 1 to 9999 gives the empty text.
WideString DateTimeToRFC1123(TDateTime value);

}  // namespace vl
