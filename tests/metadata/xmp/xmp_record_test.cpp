/*
 * Exercises TXMP and its structure types in memory, with no packet reading or writing. The tests
 * cover the Marked flag kept as a string, HasValues and Clear across property groups, Assign as a
 * full replacing copy, the MP region list with its bounds checks, and the structure list and
 * detail classes.
 */
#include "metadata/xmp/xmp_record.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vl;

// MarkedString is the stored state. Defining the flag writes True or False from the current Marked
// value, undefining empties it, and a lower-case value counts as neither true nor defined.
TEST(XmpRecord, MarkedAndMarkedDefined) {
  TXMP x;
  x.SetMarked(true);
  x.SetMarkedDefined(true);
  EXPECT_EQ(x.MarkedString, u"True");
  x.SetMarkedDefined(false);
  EXPECT_EQ(x.MarkedString, u"");
  x.SetMarkedDefined(true);
  EXPECT_EQ(x.MarkedString, u"False");
  x.MarkedString = u"true";
  EXPECT_FALSE(x.Marked());
  EXPECT_FALSE(x.MarkedDefined());
}

TEST(XmpRecord, HasValuesByGroup) {
  // One setter per property group, and any single one must make HasValues true, including an
  // unnamed region and a structure item whose fields are all empty.
  const std::pair<const char*, std::function<void(TXMP&)>> cases[] = {
      {"urgency", [](TXMP& x) { x.IPTCUrgency = 1; }},
      {"category", [](TXMP& x) { x.IPTCCategory = u"c"; }},
      {"job id", [](TXMP& x) { x.IPTCJobID = u"j"; }},
      {"negative XMP rating", [](TXMP& x) { x.XMPRating = -1; }},
      {"one region", [](TXMP& x) { x.AddMPRegion(u""); }},
      {"empty structure item", [](TXMP& x) { x.PLUSLicensor.Add(); }},
      {"encoded rights expression", [](TXMP& x) { x.IPTCEmbdEncRightsExpr.Add(); }},
      {"contact text", [](TXMP& x) { x.IPTCCiTelWork = u"1"; }},
      {"supplier id", [](TXMP& x) { x.PLUSImageSupplier.ImageSupplierID = u"1"; }},
  };
  EXPECT_FALSE(TXMP().HasValues());
  for (const auto& [name, set] : cases) {
    SCOPED_TRACE(name);
    TXMP x;
    set(x);
    EXPECT_TRUE(x.HasValues());
    x.Clear();
    EXPECT_FALSE(x.HasValues());
  }
  // Unlike XMPRating, a negative MSRating does not count as a value.
  TXMP ms;
  ms.MSRating = -1;
  EXPECT_FALSE(ms.HasValues());
}

TEST(XmpRecord, AssignIsADeepCopy) {
  TXMP target;
  target.IPTCPersonInImage = {u"kept?"};
  target.IPTCKeywords = {u"old"};
  target.PLUSCopyrightOwner.Add().CopyrightOwnerName = u"old owner";
  target.AddMPRegion(u"old");
  TXMP source;
  source.IPTCCity = u"Paris";
  source.IPTCArtworkOrObject.Add().Creator = {u"c"};
  // Assign replaces every field, so lists present only in the target end up empty rather than
  // merged.
  target.Assign(source);
  EXPECT_TRUE(target == source);
  EXPECT_EQ(target.IPTCPersonInImage.Count(), 0);
  EXPECT_EQ(target.PLUSCopyrightOwner.Count(), 0);
  // Changing the source's nested list afterwards must leave the target's copy at one entry.
  source.IPTCArtworkOrObject[0].Creator.Add(u"d");
  EXPECT_EQ(target.IPTCArtworkOrObject[0].Creator.Count(), 1);
}

TEST(XmpRecord, RegionsAddAndDelete) {
  TXMP x;
  EXPECT_EQ(x.AddMPRegion(u"a"), 0);
  EXPECT_EQ(x.AddMPRegion(u"b"), 1);
  x.DeleteMPRegion(0);
  ASSERT_EQ(x.MPRegionCount(), 1);
  EXPECT_EQ(x.MPRegionList[0].Name, u"b");
  // With one region left, index 1 is past the end and must raise EInvalidGraphic with this
  // message; index -1 raises too, and neither call removes anything.
  try {
    x.DeleteMPRegion(1);
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Index out of range.");
  }
  EXPECT_THROW(x.DeleteMPRegion(-1), EInvalidGraphic);
  EXPECT_EQ(x.MPRegionCount(), 1);
  x.ClearMPRegions();
  EXPECT_FALSE(x.HasMPRegions());
}

TEST(XmpStructures, CopiesAreIndependentAndClassesChecked) {
  TStructureList<TLicensorDetail> list;
  TLicensorDetail loc;
  loc.LicensorName = u"name";
  loc.LicensorID = u"id";
  list.AddCopy(loc);
  loc.LicensorName = u"changed";
  EXPECT_EQ(list[0].LicensorName, u"name");
  EXPECT_EQ(list[0].LicensorID, u"id");
  // Index 1 is one past the only entry, so the list raises EListError.
  EXPECT_THROW(list[1], EListError);

  TArtworkOrObjectDetails a;
  a.CircaDateCreated = u"ca. 1900";
  EXPECT_TRUE(a.HasValues());
  TArtworkOrObjectDetails b;
  b.StylePeriod = {u"x", u"y"};
  b.Assign(a);
  EXPECT_EQ(b.StylePeriod.Count(), 0);  // an exact copy, not a merge
  // Assign checks the source's class and raises EConvertError naming both classes instead of
  // copying.
  try {
    b.Assign(TRegEntryDetail());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TRegEntryDetail to a TArtworkOrObjectDetails");
  }
  TLocationDetails l;
  l.LocationId = {u"only an id"};
  EXPECT_TRUE(l.HasValues());
  l.Clear();
  EXPECT_FALSE(l.HasValues());
}
