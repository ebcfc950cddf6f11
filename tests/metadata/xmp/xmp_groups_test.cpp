// The record's group tests and the namespaces a packet declares: each member counts in the group
// of the namespace it is written in, and the declarations stand in the order of the groups.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "metadata/xmp/xmp_record.h"
#include "platform/core/datetime.h"

using namespace vl;

// Helpers under a name of their own: test files of a folder are compiled together.
namespace xmpgroups {

enum Group { kCore, kPhotoshop, kDc, kXmpBasic, kRights, kMsPhoto, kExt, kPlus, kGroups };

std::array<bool, kGroups> GroupTests(const TXMP& x) {
  return {x.HasIPTCCoreValues(), x.HasPhotoshopValues(), x.HasDCValues(),      x.HasXMPRating(),
          x.HasRightsValues(),   x.HasMSRating(),        x.HasIPTCExtValues(), x.HasPLUSValues()};
}

std::string PacketOf(const TXMP& x) {
  TMemoryStream s;
  x.WriteXMPStream(s);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

}  // namespace xmpgroups

// One member at a time: its own group's test alone is true (the table of group tests).
TEST(XmpGroups, EachMemberCountsInItsNamespacesGroupAlone) {
  using namespace xmpgroups;
  const std::pair<Group, std::function<void(TXMP&)>> cases[] = {
      {kCore, [](TXMP& x) { x.IPTCCiUrlWork = u"u"; }},
      {kCore, [](TXMP& x) { x.IPTCCountryCode = u"FR"; }},
      {kCore, [](TXMP& x) { x.IPTCIntellectualGenre = u"g"; }},
      {kCore, [](TXMP& x) { x.IPTCLocation = u"l"; }},
      {kCore, [](TXMP& x) { x.IPTCScene = {u"s"}; }},
      {kCore, [](TXMP& x) { x.IPTCSubjectCode = {u"c"}; }},
      {kPhotoshop, [](TXMP& x) { x.IPTCCity = u"c"; }},
      {kPhotoshop, [](TXMP& x) { x.IPTCDateCreated = EncodeDate(2014, 3, 7); }},
      {kPhotoshop, [](TXMP& x) { x.IPTCUrgency = 1; }},
      {kPhotoshop, [](TXMP& x) { x.IPTCJobID = u"j"; }},
      {kPhotoshop, [](TXMP& x) { x.IPTCSupplementalCategories = {u"s"}; }},
      {kDc, [](TXMP& x) { x.IPTCCopyrightNotice = u"c"; }},
      {kDc, [](TXMP& x) { x.IPTCCreator = u"c"; }},
      {kDc, [](TXMP& x) { x.IPTCKeywords = {u"k"}; }},
      {kXmpBasic, [](TXMP& x) { x.XMPRating = -1; }},
      {kRights, [](TXMP& x) { x.IPTCRightsUsageTerms = u"t"; }},
      {kRights, [](TXMP& x) { x.MarkedString = u"False"; }},
      {kMsPhoto, [](TXMP& x) { x.MSRating = 3; }},
      {kExt, [](TXMP& x) { x.IPTCEvent = u"e"; }},
      {kExt, [](TXMP& x) { x.IPTCMaxAvailWidth = 5; }},
      {kExt, [](TXMP& x) { x.IPTCEmbdEncRightsExpr.Add(); }},
      {kExt, [](TXMP& x) { x.IPTCLocationCreated.Add(); }},
      {kExt, [](TXMP& x) { x.IPTCArtworkOrObject.Add(); }},
      {kPlus, [](TXMP& x) { x.PLUSVersion = u"1.0"; }},
      {kPlus, [](TXMP& x) { x.PLUSImageSupplier.ImageSupplierName = u"n"; }},
      {kPlus, [](TXMP& x) { x.PLUSLicensor.Add(); }},
      {kPlus, [](TXMP& x) { x.PLUSPropertyReleaseID = {u"p"}; }},
  };
  for (const auto& [group, set] : cases) {
    TXMP x;
    set(x);
    std::array<bool, kGroups> expected{};
    expected[group] = true;
    EXPECT_EQ(GroupTests(x), expected) << "group " << group;
    EXPECT_TRUE(x.HasValues());
  }
  // Only a rating above 0 counts for Microsoft Photo; an empty contact leaves IPTC Core unset.
  TXMP none;
  none.MSRating = -1;
  EXPECT_EQ(GroupTests(none), (std::array<bool, kGroups>{}));
  EXPECT_FALSE(none.IPTCCreatorContactInfo());
  none.IPTCCiAdrCity = u"Oslo";
  EXPECT_TRUE(none.IPTCCreatorContactInfo());
}

TEST(XmpGroups, NamespacesAreDeclaredInTheOrderOfTheGroups) {
  using namespace xmpgroups;
  TXMP x;
  x.PLUSVersion = u"1.0";
  x.IPTCEvent = u"e";
  x.MSRating = 2;
  x.MarkedString = u"True";
  x.XMPRating = 4;
  x.IPTCTitle = u"t";
  x.IPTCCity = u"c";
  x.IPTCLocation = u"l";
  const std::string packet = PacketOf(x);
  size_t last = 0;
  for (const char* prefix : {"Iptc4xmpCore", "photoshop", "dc", "xmp", "xapRights", "MicrosoftPhoto", "Iptc4xmpExt",
                             "plus"}) {
    const size_t at = packet.find(std::string(" xmlns:") + prefix + "=");
    ASSERT_NE(at, std::string::npos) << prefix;
    EXPECT_GT(at, last) << prefix;
    last = at;
  }
  // A namespace no written property uses is not declared.
  TXMP city;
  city.IPTCCity = u"c";
  EXPECT_EQ(PacketOf(city).find("xmlns:dc="), std::string::npos);
}
