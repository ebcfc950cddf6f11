// Packets exiftool writes, in its own forms (a description per namespace, structures as
// rdf:parseType="Resource", its own prefixes), read into the record: every field the record holds.
#include <gtest/gtest.h>

#include <string>

#include "metadata/xmp/xmp_record.h"
#include "platform/core/datetime.h"
#include "platform/core/strings.h"
#include "tests/metadata/xmp/xmp_exiftool_fields.h"
#include "tests/support/testing.h"

using namespace vl;

TEST(InteropXmpRead, EveryFieldOfAPacketExiftoolWrites) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  const std::string args = dir.file("fields.args");
  const std::string text(xmptest::kEveryField);
  vltest::WriteBytes(args, std::vector<uint8_t>(text.begin(), text.end()));
  const std::string path = dir.file("exiftool.xmp");
  const auto r = vltest::Run("exiftool -q -o " + vltest::Quote(path) + " -@ " + vltest::Quote(args));
  ASSERT_EQ(r.status, 0) << r.output;

  TXMP x;
  x.LoadFromFile(W(path));
  EXPECT_EQ(x.IPTCCiAdrExtadr, u"Street 1");
  EXPECT_EQ(x.IPTCCiAdrCity, u"Oslo");
  EXPECT_EQ(x.IPTCCiAdrRegion, u"Ost");
  EXPECT_EQ(x.IPTCCiAdrPcode, u"0150");
  EXPECT_EQ(x.IPTCCiAdrCtry, u"Norway");
  EXPECT_EQ(x.IPTCCiTelWork, u"+47 1");
  EXPECT_EQ(x.IPTCCiEmailWork, u"a@b.c");
  EXPECT_EQ(x.IPTCCiUrlWork, u"http://x/");
  EXPECT_EQ(x.IPTCCountryCode, u"NO");
  EXPECT_EQ(x.IPTCIntellectualGenre, u"Genre");
  EXPECT_EQ(x.IPTCLocation, u"Quay");
  EXPECT_EQ(x.IPTCScene, (TStringList{u"011200", u"011000"}));
  EXPECT_EQ(x.IPTCSubjectCode, (TStringList{u"04000000"}));
  EXPECT_EQ(x.IPTCCity, u"\u0141\u00f3d\u017a");
  EXPECT_EQ(x.IPTCCountry, u"Norge");
  EXPECT_EQ(x.IPTCCreatorJobTitle, u"Photographer");
  EXPECT_EQ(x.IPTCDateCreated, EncodeDate(2020, 1, 2));
  EXPECT_EQ(x.IPTCDescriptionWriter, u"DW");
  EXPECT_EQ(x.IPTCHeadline, u"Head");
  EXPECT_EQ(x.IPTCInstructions, u"None");
  EXPECT_EQ(x.IPTCJobID, u"J1");
  EXPECT_EQ(x.IPTCProvider, u"Credit");
  EXPECT_EQ(x.IPTCProvinceState, u"Vestland");
  EXPECT_EQ(x.IPTCSource, u"Src");
  EXPECT_EQ(x.IPTCUrgency, 3);
  EXPECT_EQ(x.IPTCCategory, u"Cat");
  EXPECT_EQ(x.IPTCSupplementalCategories, (TStringList{u"s1", u"s2"}));
  EXPECT_EQ(x.IPTCCopyrightNotice, u"(c) Ann");
  EXPECT_EQ(x.IPTCCreator, u"Ann \u00c5sen");
  EXPECT_EQ(x.IPTCDescription, u"Desc");
  EXPECT_EQ(x.IPTCKeywords, (TStringList{u"k1", u"k2"}));
  EXPECT_EQ(x.IPTCTitle, u"Title");
  EXPECT_EQ(x.XMPRating, 4);
  EXPECT_TRUE(x.Marked());
  EXPECT_EQ(x.IPTCRightsUsageTerms, u"Terms");
  EXPECT_EQ(x.MSRating, 75);
  EXPECT_EQ(x.IPTCOrganisationInImageCode, (TStringList{u"oc"}));
  EXPECT_EQ(x.IPTCOrganisationInImageName, (TStringList{u"on"}));
  EXPECT_EQ(x.IPTCPersonInImage, (TStringList{u"P1", u"P2"}));
  EXPECT_EQ(x.IPTCEvent, u"Ev");
  EXPECT_EQ(x.IPTCMaxAvailHeight, 1200);
  EXPECT_EQ(x.IPTCMaxAvailWidth, 1600);
  ASSERT_EQ(x.IPTCRegistryId.Count(), 2);
  EXPECT_EQ(x.IPTCRegistryId[0].RegItemId, u"r1");
  EXPECT_EQ(x.IPTCRegistryId[0].RegOrgId, u"o1");
  EXPECT_EQ(x.IPTCRegistryId[1].RegItemId, u"r2");
  ASSERT_EQ(x.IPTCLocationShown.Count(), 1);
  const TLocationDetails& shown = x.IPTCLocationShown[0];
  EXPECT_EQ(shown.City, u"Rome");
  EXPECT_EQ(shown.CountryCode, u"IT");
  EXPECT_EQ(shown.CountryName, u"Italy");
  EXPECT_EQ(shown.ProvinceState, u"Lazio");
  EXPECT_EQ(shown.Sublocation, u"Forum");
  EXPECT_EQ(shown.WorldRegion, u"Europe");
  EXPECT_EQ(shown.LocationId, (TStringList{u"id1", u"id2"}));
  ASSERT_EQ(x.IPTCLocationCreated.Count(), 1);
  EXPECT_EQ(x.IPTCLocationCreated[0].City, u"Paris");
  EXPECT_EQ(x.IPTCLocationCreated[0].CountryCode, u"FR");
  ASSERT_EQ(x.IPTCArtworkOrObject.Count(), 1);
  const TArtworkOrObjectDetails& a = x.IPTCArtworkOrObject[0];
  EXPECT_EQ(a.CopyrightNotice, u"ACN");
  EXPECT_EQ(a.CurrentCopyrightOwnerName, u"Own");
  EXPECT_EQ(a.CurrentCopyrightOwnerID, u"OID");
  EXPECT_EQ(a.CurrentLicensorName, u"Lic");
  EXPECT_EQ(a.CurrentLicensorId, u"LID");
  EXPECT_EQ(a.Creator, (TStringList{u"Leo", u"Da"}));
  EXPECT_EQ(a.CreatorId, (TStringList{u"c1"}));
  EXPECT_EQ(a.DateCreated, EncodeDate(1503, 1, 2));
  EXPECT_EQ(a.CircaDateCreated, u"ca. 1503");
  EXPECT_EQ(a.StylePeriod, (TStringList{u"Renaissance"}));
  EXPECT_EQ(a.Source, u"Louvre");
  EXPECT_EQ(a.SourceInvNo, u"779");
  EXPECT_EQ(a.SourceInvURL, u"http://l");
  EXPECT_EQ(a.ContentDescription, u"CD");
  EXPECT_EQ(a.ContributionDescription, u"CoD");
  EXPECT_EQ(a.PhysicalDescription, u"PD");
  EXPECT_EQ(a.Title, u"Mona");
  ASSERT_EQ(x.IPTCEmbdEncRightsExpr.Count(), 1);
  EXPECT_EQ(x.IPTCEmbdEncRightsExpr[0].EncRightsExpr, u"expr");
  EXPECT_EQ(x.IPTCEmbdEncRightsExpr[0].RightsExprEncType, u"text/plain");
  EXPECT_EQ(x.IPTCEmbdEncRightsExpr[0].RightsExprLangId, u"http://lang");
  EXPECT_EQ(x.PLUSImageSupplier.ImageSupplierName, u"Sup");
  EXPECT_EQ(x.PLUSImageSupplier.ImageSupplierID, u"SID");
  EXPECT_EQ(x.PLUSImageSupplierImageID, u"SIID");
  EXPECT_EQ(x.PLUSVersion, u"1.2.0");
  ASSERT_EQ(x.PLUSCopyrightOwner.Count(), 1);
  EXPECT_EQ(x.PLUSCopyrightOwner[0].CopyrightOwnerName, u"CO");
  EXPECT_EQ(x.PLUSCopyrightOwner[0].CopyrightOwnerID, u"COID");
  ASSERT_EQ(x.PLUSImageCreator.Count(), 2);
  EXPECT_EQ(x.PLUSImageCreator[0].ImageCreatorName, u"IC");
  EXPECT_EQ(x.PLUSImageCreator[0].ImageCreatorID, u"ICID");
  EXPECT_EQ(x.PLUSImageCreator[1].ImageCreatorName, u"IC2");
  ASSERT_EQ(x.PLUSLicensor.Count(), 1);
  const TLicensorDetail& l = x.PLUSLicensor[0];
  EXPECT_EQ(l.LicensorID, u"L1");
  EXPECT_EQ(l.LicensorName, u"Lic");
  EXPECT_EQ(l.LicensorStreetAddress, u"St");
  EXPECT_EQ(l.LicensorExtendedAddress, u"Ext");
  EXPECT_EQ(l.LicensorCity, u"City");
  EXPECT_EQ(l.LicensorRegion, u"Reg");
  EXPECT_EQ(l.LicensorPostalCode, u"PC");
  EXPECT_EQ(l.LicensorCountry, u"Ctry");
  EXPECT_EQ(l.LicensorTelephoneType1, u"http://ns.useplus.org/ldf/vocab/work");
  EXPECT_EQ(l.LicensorTelephone1, u"111");
  EXPECT_EQ(l.LicensorTelephoneType2, u"http://ns.useplus.org/ldf/vocab/cell");
  EXPECT_EQ(l.LicensorTelephone2, u"222");
  EXPECT_EQ(l.LicensorEmail, u"l@x");
  EXPECT_EQ(l.LicensorURL, u"http://lic");
  EXPECT_EQ(x.PLUSMinorModelAgeDisclosure, u"http://ns.useplus.org/ldf/vocab/AG-A18");
  EXPECT_EQ(x.PLUSModelReleaseID, (TStringList{u"m1"}));
  EXPECT_EQ(x.PLUSModelReleaseStatus, u"http://ns.useplus.org/ldf/vocab/MR-NON");
  EXPECT_EQ(x.PLUSPropertyReleaseID, (TStringList{u"p1"}));
  EXPECT_EQ(x.PLUSPropertyReleaseStatus, u"http://ns.useplus.org/ldf/vocab/PR-NON");
  ASSERT_EQ(x.MPRegionCount(), 2);
  const TMPRegion& ann = x.MPRegionList[0];
  EXPECT_EQ(ann.Name, u"Ann");
  EXPECT_EQ(ann.X, 0.125f);
  EXPECT_EQ(ann.Y, 0.25f);
  EXPECT_EQ(ann.Width, 0.5f);
  EXPECT_EQ(ann.Height, 0.75f);
  EXPECT_EQ(ann.EmailEnc, u"dig");
  EXPECT_EQ(ann.LiveId, u"42");
  EXPECT_EQ(x.MPRegionList[1].Name, u"Bob");

  // What we write back, exiftool reads as it read its own packet.
  const std::string ours = dir.file("ours.xmp");
  x.SaveToFile(W(ours));
  // Our packet keeps one description, so the tags come in another order: they are compared sorted.
  const std::string tags = " -a -G1 -s -XMP:all -x XMP-x:XMPToolkit -x XMP-rdf:About ";
  const std::string sort = " | LC_ALL=C sort";
  const std::string before = vltest::Run("exiftool" + tags + vltest::Quote(path) + sort, false).output;
  const std::string after = vltest::Run("exiftool" + tags + vltest::Quote(ours) + sort, false).output;
  EXPECT_GT(before.size(), 5000u);
  EXPECT_EQ(after, before);
}
