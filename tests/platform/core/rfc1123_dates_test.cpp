/*
 * Checks RFC 1123 dates both ways between text and TDateTime. Day 0 is 30 Dec 1899. Bad or
 * impossible dates parse to 0, an out-of-range value formats as empty text, and round trips come
 * back within one second.
 */
#include "platform/core/rfc1123_dates.h"

#include <gtest/gtest.h>

#include "platform/core/datetime.h"
#include "platform/core/strings.h"

using namespace vl;

TEST(Rfc1123Dates, RFC1123) {
  const TDateTime moment = ComposeDateTime(EncodeDate(1994, 11, 6), EncodeTime(8, 49, 37, 0));
  EXPECT_DOUBLE_EQ(RFC1123ToDateTime(u"Sun, 06 Nov 1994 08:49:37 GMT"), moment);
  EXPECT_EQ(DateTimeToRFC1123(moment), u"Sun, 06 Nov 1994 08:49:37");
  EXPECT_EQ(DateTimeToRFC1123(0), u"Sat, 30 Dec 1899 00:00:00");
  EXPECT_EQ(DateTimeToRFC1123(2), u"Mon, 01 Jan 1900 00:00:00");
  // -1.5 reads as day -1, which is 29 Dec, plus half a day forward, so the time still counts up
  // from midnight before day 0.
  EXPECT_EQ(DateTimeToRFC1123(-1.5), u"Fri, 29 Dec 1899 12:00:00");
  EXPECT_EQ(DateTimeToRFC1123(1e300), u"");

  for (const char16_t* bad : {u"Sun, 06 nov 1994 08:49:37 GMT", u"Sun, 31 Feb 1994 08:49:37",
                              u"Sun, 06 Nov 1994 24:49:37", u"Sun, xx Nov 1994 08:49:37", u"Sun, 06 Nov",
                              u""})
    EXPECT_EQ(RFC1123ToDateTime(bad), 0) << U8(bad);

  for (TDateTime v : {moment, 0.0, 45351.573, -1000.25, 2958465.5}) {
    const TDateTime back = RFC1123ToDateTime(DateTimeToRFC1123(v));
    EXPECT_NEAR(back, v, 1.0 / 86400) << v;
  }
}
