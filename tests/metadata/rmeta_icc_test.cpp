/*
 * Tests the RMETA reader and the ICC profile holder. Fixture payloads go through AddPayload, and
 * StringList, Count and GetTag show the entries kept. A malformed payload adds nothing and leaves
 * earlier entries in place. Bytes written straight into RMETAStream are picked up by a later
 * ParseRMETA. For ICC, Assign, CopyTo and CopyFrom move the whole stream and Clear empties it.
 */
#include <gtest/gtest.h>

#include <string>

#include "metadata/icc_profile.h"
#include "metadata/rmeta.h"
#include "tests/metadata/rmeta_fixture.h"

using namespace vl;

namespace {

using Bytes = std::vector<uint8_t>;

using rmetatest::Payload;

// A fresh reader per call keeps each case to its own entries.
TStringList RmetaLines(const Bytes& payload) {
  TRMETA r;
  r.AddPayload(payload);
  return r.StringList();
}

}  // namespace

TEST(Rmeta, PayloadTable) {
  // Byte 1 is the second letter of the RMETA name; cutting 5 bytes drops the 3-byte terminator and
  // the last two letters of the entry, whose length byte still claims 7.
  Bytes badName = Payload("II", {"x"});
  badName[1] = 'X';
  Bytes cut = Payload("II", {"abcdef"});
  cut.resize(cut.size() - 5);
  struct Case {
    const char* name;
    Bytes payload;
    TStringList expected;
  };
  const Case cases[] = {
      {"entries in either mark", Payload("II", {"Sign", "  padded  ", ""}), {u"Sign", u"padded", u""}},
      {"little-endian under MM", Payload("MM", {"a"}, 10), {u"a"}},
      {"one letter of RMETA changed", badName, {}},
      {"unknown mark", Payload("XX", {"a"}), {}},
      {"header shorter than its skip", Payload("II", {"a"}, 3), {}},
      {"ends inside an entry", cut, {}},
      {"too short", Bytes(10, 0), {}},
      {"code page text", Payload("II", {"\x80"}), {u"\u20ac"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RmetaLines(c.payload), c.expected);
  }
}

TEST(Rmeta, SecondSegmentAddsItsEntries) {
  TRMETA r;
  r.AddPayload(Payload("II", {"a", "b"}));
  r.AddPayload(Payload("MM", {"c"}));
  r.AddPayload(Bytes{'R', 'M'});  // a bad one takes nothing away
  EXPECT_EQ(r.StringList(), (TStringList{u"a", u"b", u"c"}));
  // Bytes written straight into the raw stream count as one more payload.
  const Bytes d = Payload("II", {"d"});
  r.RMETAStream.WriteBytes(d);
  r.ParseRMETA();
  EXPECT_EQ(r.Count(), 4);

  TRMETA copy;
  copy.Assign(r);
  // Assign copies the parsed entries but not the raw stream, which stays empty in the copy.
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.RMETAStream.Size(), 0);
  EXPECT_EQ(copy.GetTag(2), u"c");
  try {
    // With four entries, index 4 is one past the end and throws with this message, as -1 does
    // below.
    copy.GetTag(4);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Index out of range");
  }
  EXPECT_THROW(copy.GetTag(-1), Exception);
  r.Clear();
  EXPECT_EQ(r.Count(), 0);
  EXPECT_EQ(r.RMETAStream.Size(), 0);
}

TEST(IccProfile, AssignClearAndCopies) {
  TICCProfile a;
  a.ICCStream.WriteBytes(Bytes(3144, 7));
  TICCProfile b;
  b.Assign(a);
  EXPECT_EQ(b.Size(), 3144);
  EXPECT_TRUE(b.HasICCProfile());
  TMemoryStream out;
  out.WriteBytes(Bytes{1, 2});
  // The two bytes already in out are gone afterwards; it holds only the profile.
  b.CopyTo(out);
  EXPECT_EQ(out.Bytes(), Bytes(3144, 7));
  TMemoryStream in(Bytes{9, 8, 7});
  in.SetPosition(2);
  // The source position of 2 is ignored: all three bytes are copied.
  b.CopyFrom(in);
  EXPECT_EQ(b.ICCStream.Bytes(), (Bytes{9, 8, 7}));
  b.Clear();
  EXPECT_EQ(b.GetSize(), 0);
  EXPECT_FALSE(b.HasICCProfile());
}
