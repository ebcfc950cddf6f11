// The structured XMP members checked with exiftool: what a script puts into every IPTC Extension
// and PLUS structure, the ratings and the person regions is what exiftool reads from the JPEG
// written, and what exiftool wrote is what the members read. Every packet written is well-formed
// XML to xmllint.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/core/strings.h"
#include "tests/server/metadata_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;

// exiftool's reading of the groups these members fill, one "-Group:Tag=value" line a tag, each
// structure serialised on its line with its fields in alphabetical order (-n: values unconverted).
std::set<std::string> StructureTags(const std::string& path) {
  const auto r = vltest::Run(
      "exiftool -args -struct -n -G1 -XMP-iptcExt:all -XMP-plus:all -XMP-MP:all -XMP-xmp:Rating "
      "-XMP-microsoft:RatingPercent " +
          vltest::Quote(path),
      false);
  EXPECT_EQ(r.status, 0) << r.output;
  std::set<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

// The expected lines, also one a line.
std::set<std::string> LinesOf(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

struct InteropXmpStructureMembers : metatest::MetadataMembers {
  vltest::TempDir dir;

  void Add(const char16_t* method, std::vector<Variant> args = {}) {
    const vltest::CallResult r = call(method, std::move(args));
    ASSERT_EQ(r.hr, com::S_OK) << U8(method) << ": " << U8(r.description);
  }
  void Set(const char16_t* member, const char16_t* text, std::vector<Variant> index = {}) {
    const vltest::CallResult r = vltest::Put(object.get(), member, Variant::String(text), std::move(index));
    ASSERT_EQ(r.hr, com::S_OK) << U8(member) << ": " << U8(r.description);
  }
  std::u16string At(const char16_t* member, std::vector<Variant> index) { return Text(member, std::move(index)); }

  // The object's image written as a JPEG file, its XMP packet checked by xmllint.
  std::string WriteJpeg(const std::string& name) {
    const std::string path = dir.file(name);
    EXPECT_EQ(call(u"WriteFile", {Variant::String(W(path))}).hr, com::S_OK);
    const std::string xmpId = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
    int packets = 0;
    for (const metatest::Bytes& p : metatest::Payloads(vltest::ReadBytes(path), 0xE1)) {
      if (p.size() < xmpId.size() || std::string(p.begin(), p.begin() + ptrdiff_t(xmpId.size())) != xmpId) continue;
      const std::string packet = dir.file(name + std::to_string(++packets) + ".xmp");
      vltest::WriteBytes(packet, metatest::Bytes(p.begin() + ptrdiff_t(xmpId.size()), p.end()));
      const auto lint = vltest::Run("xmllint --noout " + vltest::Quote(packet));
      EXPECT_EQ(lint.status, 0) << lint.output;
      EXPECT_EQ(lint.output, "");
    }
    EXPECT_EQ(packets, 1);
    return path;
  }
};

TEST_F(InteropXmpStructureMembers, ExiftoolReadsWhatAScriptPutIntoEveryStructure) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("xmllint");
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(200, 100))}).hr, com::S_OK);
  const auto i = [](int32_t n) { return Variant::Int32(n); };

  // Two artworks: one with every field, one with a title only.
  Add(u"IPTCArtworkOrObjectAdd");
  Add(u"IPTCArtworkOrObjectAdd");
  const std::pair<const char16_t*, const char16_t*> artwork[] = {
      {u"IPTCAOCopyrightNotice", u"(c) Museum"},
      {u"IPTCAOCurrentCopyrightOwnerName", u"Owner"},
      {u"IPTCAOCurrentCopyrightOwnerId", u"OwnerID"},
      {u"IPTCAOCurrentLicensorName", u"Licensor"},
      {u"IPTCAOCurrentLicensorId", u"LicID"},
      {u"IPTCAOCircaDateCreated", u"c. 1650"},
      {u"IPTCAOSource", u"Collection"},
      {u"IPTCAOSourceInvNo", u"Inv 42"},
      {u"IPTCAOSourceInvURL", u"http://example.com/inv/42"},
      {u"IPTCAOContentDescription", u"A still life"},
      {u"IPTCAOContributionDescription", u"Restored"},
      {u"IPTCAOPhysicalDescription", u"Oil on canvas"},
      {u"IPTCAOTitle", u"Nature morte \u00e0 la cruche"},
  };
  for (const auto& [member, text] : artwork) Set(member, text, {i(0)});
  ASSERT_EQ(vltest::Put(object.get(), u"IPTCAODateCreated", Variant::Date(43832), {i(0)}).hr, com::S_OK);  // 2020-01-02
  Add(u"IPTCAOCreatorAdd", {i(0), Variant::String(u"C1")});
  Add(u"IPTCAOCreatorAdd", {i(0), Variant::String(u"C2")});
  Add(u"IPTCAOCreatorIdAdd", {i(0), Variant::String(u"CI1")});
  Add(u"IPTCAOStylePeriodAdd", {i(0), Variant::String(u"Baroque")});
  Set(u"IPTCAOTitle", u"T2", {i(1)});

  // Locations, the registry, the plain lists and the single values.
  Add(u"IPTCLocationShownAdd");
  const std::pair<const char16_t*, const char16_t*> shown[] = {
      {u"IPTCLocationShownCity", u"Paris"},         {u"IPTCLocationShownCountryCode", u"FR"},
      {u"IPTCLocationShownCountryName", u"France"}, {u"IPTCLocationShownProvinceState", u"IDF"},
      {u"IPTCLocationShownSublocation", u"Louvre"}, {u"IPTCLocationShownWorldRegion", u"Europe"},
  };
  for (const auto& [member, text] : shown) Set(member, text, {i(0)});
  Add(u"IPTCLocationShownLocationIdAdd", {i(0), Variant::String(u"L1")});
  Add(u"IPTCLocationShownLocationIdAdd", {i(0), Variant::String(u"L2")});
  Add(u"IPTCLocationCreatedAdd");
  Set(u"IPTCLocationCreatedCity", u"Lyon", {i(0)});
  Set(u"IPTCLocationCreatedWorldRegion", u"Europe", {i(0)});
  Add(u"IPTCLocationCreatedLocationIdAdd", {i(0), Variant::String(u"L3")});
  Add(u"IPTCRegistryIdAdd");
  Set(u"IPTCRegistryIdRegItemId", u"I1", {i(0)});
  Set(u"IPTCRegistryIdRegOrgId", u"O1", {i(0)});
  for (const char16_t* code : {u"OC1", u"OC2"}) Add(u"IPTCOrganisationInImageCodeAdd", {Variant::String(code)});
  Add(u"IPTCOrganisationInImageNameAdd", {Variant::String(u"ON1")});
  for (const char16_t* name : {u"Ann", u"Bo"}) Add(u"IPTCPersonInImageAdd", {Variant::String(name)});
  Set(u"IPTCEvent", u"Fair");
  put(u"IPTCMaxAvailHeight", Variant::Int32(600));
  put(u"IPTCMaxAvailWidth", Variant::Int32(800));

  // PLUS, its version left empty.
  Add(u"PLUSCopyrightOwnerAdd");
  Set(u"PLUSCopyrightOwnerName", u"CO", {i(0)});
  Set(u"PLUSCopyrightOwnerID", u"COID", {i(0)});
  Add(u"PLUSImageCreatorAdd");
  Set(u"PLUSImageCreatorName", u"IC", {i(0)});
  Set(u"PLUSImageCreatorID", u"ICID", {i(0)});
  Add(u"PLUSLicensorAdd");
  const std::pair<const char16_t*, const char16_t*> licensor[] = {
      {u"PLUSLicensorID", u"LID"},
      {u"PLUSLicensorName", u"LName"},
      {u"PLUSLicensorStreetAddress", u"1 Rue"},
      {u"PLUSLicensorExtendedAddress", u"Bat B"},
      {u"PLUSLicensorCity", u"Nice"},
      {u"PLUSLicensorRegion", u"PACA"},
      {u"PLUSLicensorPostalCode", u"06000"},
      {u"PLUSLicensorCountry", u"France"},
      {u"PLUSLicensorTelephoneType1", u"work"},
      {u"PLUSLicensorTelephone1", u"111"},
      {u"PLUSLicensorTelephoneType2", u"cell"},
      {u"PLUSLicensorTelephone2", u"222"},
      {u"PLUSLicensorEmail", u"l@example.com"},
      {u"PLUSLicensorURL", u"http://example.com/l"},
  };
  for (const auto& [member, text] : licensor) Set(member, text, {i(0)});
  Set(u"PLUSMinorModelAgeDisclosure", u"AG-A25");
  for (const char16_t* id : {u"MR1", u"MR2"}) Add(u"PLUSModelReleaseIDAdd", {Variant::String(id)});
  Set(u"PLUSModelReleaseStatus", u"MR-NON");
  Add(u"PLUSPropertyReleaseIDAdd", {Variant::String(u"PR1")});
  Set(u"PLUSPropertyReleaseStatus", u"PR-NAP");

  // Ratings and two regions, the second without a rectangle.
  put(u"FFO_Rating", Variant::Int32(3));
  put(u"FFO_RatingPercent", Variant::Int32(50));
  Add(u"AddXMPPersonTag", {Variant::String(u"Ann")});
  Add(u"AddXMPPersonTag", {Variant::String(u"Bo")});
  Add(u"SetXMPRectanglePX", {i(0), i(50), i(25), i(100), i(50)});
  Set(u"XMPPersonEmailDigest", u"d41d8cd98f00b204e9800998ecf8427e", {i(0)});
  Set(u"XMPPersonLiveIdCID", u"1234", {i(0)});

  EXPECT_EQ(StructureTags(WriteJpeg("set.jpg")),
            LinesOf("-XMP-iptcExt:ArtworkOrObject=[{AOCircaDateCreated=c. 1650,AOContentDescription=A still life,"
                    "AOContributionDescription=Restored,AOCopyrightNotice=(c) Museum,AOCreator=[C1,C2],"
                    "AOCreatorId=[CI1],AOCurrentCopyrightOwnerId=OwnerID,AOCurrentCopyrightOwnerName=Owner,"
                    "AOCurrentLicensorId=LicID,AOCurrentLicensorName=Licensor,AODateCreated=2020:01:02,"
                    "AOPhysicalDescription=Oil on canvas,AOSource=Collection,AOSourceInvNo=Inv 42,"
                    "AOSourceInvURL=http://example.com/inv/42,AOStylePeriod=[Baroque],"
                    "AOTitle=Nature morte \xc3\xa0 la cruche},{AOTitle=T2}]\n"
                    "-XMP-iptcExt:LocationShown=[{City=Paris,CountryCode=FR,CountryName=France,LocationId=[L1,L2],"
                    "ProvinceState=IDF,Sublocation=Louvre,WorldRegion=Europe}]\n"
                    "-XMP-iptcExt:LocationCreated=[{City=Lyon,LocationId=[L3],WorldRegion=Europe}]\n"
                    "-XMP-iptcExt:RegistryID=[{RegItemId=I1,RegOrgId=O1}]\n"
                    "-XMP-iptcExt:OrganisationInImageCode=[OC1,OC2]\n"
                    "-XMP-iptcExt:OrganisationInImageName=[ON1]\n"
                    "-XMP-iptcExt:PersonInImage=[Ann,Bo]\n"
                    "-XMP-iptcExt:Event=Fair\n"
                    "-XMP-iptcExt:MaxAvailHeight=600\n"
                    "-XMP-iptcExt:MaxAvailWidth=800\n"
                    "-XMP-plus:PLUSVersion=1.2.0\n"
                    "-XMP-plus:CopyrightOwner=[{CopyrightOwnerID=COID,CopyrightOwnerName=CO}]\n"
                    "-XMP-plus:ImageCreator=[{ImageCreatorID=ICID,ImageCreatorName=IC}]\n"
                    "-XMP-plus:Licensor=[{LicensorCity=Nice,LicensorCountry=France,LicensorEmail=l@example.com,"
                    "LicensorExtendedAddress=Bat B,LicensorID=LID,LicensorName=LName,LicensorPostalCode=06000,"
                    "LicensorRegion=PACA,LicensorStreetAddress=1 Rue,LicensorTelephone1=111,"
                    "LicensorTelephone2=222,LicensorTelephoneType1=work,LicensorTelephoneType2=cell,"
                    "LicensorURL=http://example.com/l}]\n"
                    "-XMP-plus:MinorModelAgeDisclosure=AG-A25\n"
                    "-XMP-plus:ModelReleaseID=[MR1,MR2]\n"
                    "-XMP-plus:ModelReleaseStatus=MR-NON\n"
                    "-XMP-plus:PropertyReleaseID=[PR1]\n"
                    "-XMP-plus:PropertyReleaseStatus=PR-NAP\n"
                    "-XMP-MP:RegionInfoMP={Regions=[{PersonDisplayName=Ann,PersonEmailDigest="
                    "d41d8cd98f00b204e9800998ecf8427e,PersonLiveIdCID=1234,Rectangle=0.25|, 0.25|, 0.5|, 0.5},"
                    "{PersonDisplayName=Bo}]}\n"
                    "-XMP-xmp:Rating=3\n"
                    "-XMP-microsoft:RatingPercent=50\n"));
}

// exiftool's spelling of the same structures; each set line is read back as it was written.
constexpr const char* kExiftoolStructures =
    "-XMP-iptcExt:ArtworkOrObject={AOTitle=Still life,AOCreator=[C1,C2],AOCreatorId=[CI1],"
    "AODateCreated=2019:03:04,AOCircaDateCreated=c. 1650,AOStylePeriod=[Baroque,Late],AOSource=Coll,"
    "AOSourceInvNo=Inv 7,AOSourceInvURL=http://example.com/7,AOContentDescription=Fruit,"
    "AOContributionDescription=Cleaned,AOPhysicalDescription=Oil,AOCopyrightNotice=(c) M,"
    "AOCurrentCopyrightOwnerName=Own,AOCurrentCopyrightOwnerId=OwnID,AOCurrentLicensorName=Lic,"
    "AOCurrentLicensorId=LicID}\n"
    "-XMP-iptcExt:ArtworkOrObject+={AOSource=Second}\n"
    "-XMP-iptcExt:LocationShown={City=Oslo,CountryCode=NO,CountryName=Norway,ProvinceState=Oslo,"
    "Sublocation=Harbour,WorldRegion=Europe,LocationId=[L1,L2]}\n"
    "-XMP-iptcExt:LocationShown+={City=Bergen}\n"
    "-XMP-iptcExt:LocationCreated={City=Troms\xc3\xb8,LocationId=[L9]}\n"
    "-XMP-iptcExt:RegistryID={RegItemId=I1,RegOrgId=O1}\n"
    "-XMP-iptcExt:RegistryID+={RegOrgId=O2}\n"
    "-XMP-iptcExt:OrganisationInImageCode=OC1\n"
    "-XMP-iptcExt:OrganisationInImageName=ON1\n"
    "-XMP-iptcExt:OrganisationInImageName=ON2\n"
    "-XMP-iptcExt:PersonInImage=Ann\n"
    "-XMP-iptcExt:Event=Regatta\n"
    "-XMP-iptcExt:MaxAvailHeight=480\n"
    "-XMP-iptcExt:MaxAvailWidth=640\n"
    "-XMP-plus:CopyrightOwner={CopyrightOwnerName=CO,CopyrightOwnerID=COID}\n"
    "-XMP-plus:ImageCreator={ImageCreatorName=IC1}\n"
    "-XMP-plus:ImageCreator+={ImageCreatorName=IC2,ImageCreatorID=ID2}\n"
    "-XMP-plus:Licensor={LicensorID=LID,LicensorName=LN,LicensorStreetAddress=St,LicensorExtendedAddress=Ext,"
    "LicensorCity=Oslo,LicensorRegion=R,LicensorPostalCode=0150,LicensorCountry=Norway,"
    "LicensorTelephoneType1=work,LicensorTelephone1=111,LicensorTelephoneType2=cell,LicensorTelephone2=222,"
    "LicensorEmail=l@example.com,LicensorURL=http://example.com/l}\n"
    "-XMP-plus:MinorModelAgeDisclosure#=AG-A18\n"
    "-XMP-plus:ModelReleaseID=MR1\n"
    "-XMP-plus:ModelReleaseID=MR1\n"
    "-XMP-plus:ModelReleaseStatus#=MR-LMR\n"
    "-XMP-plus:PropertyReleaseID=PR1\n"
    "-XMP-plus:PropertyReleaseStatus#=PR-UPR\n"
    "-XMP-MP:RegionInfoMP={Regions=[{PersonDisplayName=Ann,Rectangle=0.1|, 0.2|, 0.3|, 0.4,"
    "PersonEmailDigest=abc,PersonLiveIdCID=99},{PersonDisplayName=Bo}]}\n"
    "-XMP-xmp:Rating=4\n"
    "-XMP-microsoft:RatingPercent=75\n";

// PLUS writes its coded values (telephone types, statuses, the age disclosure) as terms of its
// vocabulary: exiftool stores "MR-LMR" as the term's full name, which the members give as it is.
WideString PlusTerm(const char16_t* code) { return WideString(u"http://ns.useplus.org/ldf/vocab/") + code; }

TEST_F(InteropXmpStructureMembers, TheMembersReadWhatExiftoolWrote) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("xmllint");
  const std::string path = dir.file("tool.jpg"), args = dir.file("tool.args");
  ASSERT_EQ(vltest::Run("convert -size 50x40 gradient:navy-orange " + vltest::Quote(path)).status, 0);
  vltest::WriteBytes(args, vltest::BytesOf(kExiftoolStructures));
  const auto made =
      vltest::Run("exiftool -q -overwrite_original -@ " + vltest::Quote(args) + " " + vltest::Quote(path));
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(path))}).hr, com::S_OK);
  const auto i = [](int32_t n) { return Variant::Int32(n); };

  EXPECT_EQ(Text(u"IPTCArtworkOrObjectCount"), u"2");
  const std::pair<const char16_t*, const char16_t*> artwork[] = {
      {u"IPTCAOTitle", u"Still life"},
      {u"IPTCAOCircaDateCreated", u"c. 1650"},
      {u"IPTCAOSource", u"Coll"},
      {u"IPTCAOSourceInvNo", u"Inv 7"},
      {u"IPTCAOSourceInvURL", u"http://example.com/7"},
      {u"IPTCAOContentDescription", u"Fruit"},
      {u"IPTCAOContributionDescription", u"Cleaned"},
      {u"IPTCAOPhysicalDescription", u"Oil"},
      {u"IPTCAOCopyrightNotice", u"(c) M"},
      {u"IPTCAOCurrentCopyrightOwnerName", u"Own"},
      {u"IPTCAOCurrentCopyrightOwnerId", u"OwnID"},
      {u"IPTCAOCurrentLicensorName", u"Lic"},
      {u"IPTCAOCurrentLicensorId", u"LicID"},
  };
  for (const auto& [member, text] : artwork) EXPECT_EQ(At(member, {i(0)}), text) << U8(member);
  EXPECT_EQ(get(u"IPTCAODateCreated", {i(0)}).value.get().date, 43528);  // 2019-03-04
  EXPECT_EQ(Text(u"IPTCAOCreatorCount", {i(0)}), u"2");
  EXPECT_EQ(At(u"IPTCAOCreator", {i(0), i(1)}), u"C2");
  EXPECT_EQ(At(u"IPTCAOCreatorId", {i(0), i(0)}), u"CI1");
  EXPECT_EQ(At(u"IPTCAOStylePeriod", {i(0), i(1)}), u"Late");
  EXPECT_EQ(At(u"IPTCAOSource", {i(1)}), u"Second");
  EXPECT_EQ(At(u"IPTCAOTitle", {i(1)}), u"");

  EXPECT_EQ(Text(u"IPTCLocationShownCount"), u"2");
  const std::pair<const char16_t*, const char16_t*> shown[] = {
      {u"IPTCLocationShownCity", u"Oslo"},           {u"IPTCLocationShownCountryCode", u"NO"},
      {u"IPTCLocationShownCountryName", u"Norway"},  {u"IPTCLocationShownProvinceState", u"Oslo"},
      {u"IPTCLocationShownSublocation", u"Harbour"}, {u"IPTCLocationShownWorldRegion", u"Europe"},
  };
  for (const auto& [member, text] : shown) EXPECT_EQ(At(member, {i(0)}), text) << U8(member);
  EXPECT_EQ(At(u"IPTCLocationShownLocationId", {i(0), i(1)}), u"L2");
  EXPECT_EQ(At(u"IPTCLocationShownCity", {i(1)}), u"Bergen");
  EXPECT_EQ(Text(u"IPTCLocationShownLocationIdCount", {i(1)}), u"0");
  EXPECT_EQ(Text(u"IPTCLocationCreatedCount"), u"1");
  EXPECT_EQ(At(u"IPTCLocationCreatedCity", {i(0)}), u"Troms\u00f8");
  EXPECT_EQ(At(u"IPTCLocationCreatedLocationId", {i(0), i(0)}), u"L9");
  EXPECT_EQ(Text(u"IPTCRegistryIdCount"), u"2");
  EXPECT_EQ(At(u"IPTCRegistryIdRegItemId", {i(0)}), u"I1");
  EXPECT_EQ(At(u"IPTCRegistryIdRegOrgId", {i(1)}), u"O2");
  EXPECT_EQ(At(u"IPTCOrganisationInImageCode", {i(0)}), u"OC1");
  EXPECT_EQ(At(u"IPTCOrganisationInImageName", {i(1)}), u"ON2");
  EXPECT_EQ(At(u"IPTCPersonInImage", {i(0)}), u"Ann");
  EXPECT_EQ(Text(u"IPTCEvent"), u"Regatta");
  EXPECT_EQ(Text(u"IPTCMaxAvailHeight"), u"480");
  EXPECT_EQ(Text(u"IPTCMaxAvailWidth"), u"640");

  EXPECT_EQ(At(u"PLUSCopyrightOwnerName", {i(0)}), u"CO");
  EXPECT_EQ(At(u"PLUSCopyrightOwnerID", {i(0)}), u"COID");
  EXPECT_EQ(Text(u"PLUSImageCreatorCount"), u"2");
  EXPECT_EQ(At(u"PLUSImageCreatorName", {i(1)}), u"IC2");
  EXPECT_EQ(At(u"PLUSImageCreatorID", {i(1)}), u"ID2");
  const std::pair<const char16_t*, WideString> licensor[] = {
      {u"PLUSLicensorID", u"LID"},
      {u"PLUSLicensorName", u"LN"},
      {u"PLUSLicensorStreetAddress", u"St"},
      {u"PLUSLicensorExtendedAddress", u"Ext"},
      {u"PLUSLicensorCity", u"Oslo"},
      {u"PLUSLicensorRegion", u"R"},
      {u"PLUSLicensorPostalCode", u"0150"},
      {u"PLUSLicensorCountry", u"Norway"},
      {u"PLUSLicensorTelephoneType1", PlusTerm(u"work")},
      {u"PLUSLicensorTelephone1", u"111"},
      {u"PLUSLicensorTelephoneType2", PlusTerm(u"cell")},
      {u"PLUSLicensorTelephone2", u"222"},
      {u"PLUSLicensorEmail", u"l@example.com"},
      {u"PLUSLicensorURL", u"http://example.com/l"},
  };
  for (const auto& [member, text] : licensor) EXPECT_EQ(At(member, {i(0)}), text) << U8(member);
  EXPECT_EQ(Text(u"PLUSMinorModelAgeDisclosure"), PlusTerm(u"AG-A18"));
  EXPECT_EQ(Text(u"PLUSModelReleaseIDCount"), u"2");  // duplicates kept
  EXPECT_EQ(At(u"PLUSModelReleaseID", {i(1)}), u"MR1");
  EXPECT_EQ(Text(u"PLUSModelReleaseStatus"), PlusTerm(u"MR-LMR"));
  EXPECT_EQ(At(u"PLUSPropertyReleaseID", {i(0)}), u"PR1");
  EXPECT_EQ(Text(u"PLUSPropertyReleaseStatus"), PlusTerm(u"PR-UPR"));

  EXPECT_EQ(Text(u"FFO_Rating"), u"4");
  EXPECT_EQ(Text(u"FFO_RatingPercent"), u"75");
  EXPECT_EQ(Text(u"XMPPersonTagCount"), u"2");
  EXPECT_EQ(At(u"XMPPersonTag", {i(0)}), u"Ann");
  EXPECT_EQ(At(u"XMPPersonEmailDigest", {i(0)}), u"abc");
  EXPECT_EQ(At(u"XMPPersonLiveIdCID", {i(0)}), u"99");
  EXPECT_EQ(m().FXMP->MPRegionList.at(0).X, 0.1f);
  EXPECT_EQ(m().FXMP->MPRegionList.at(0).Height, 0.4f);
  // 0.1 × 50 = 5, 0.2 × 40 = 8, 0.3 × 50 = 15, 0.4 × 40 = 16 (each to the nearest whole pixel).
  const std::pair<const char16_t*, const char16_t*> pixels[] = {{u"XMPRectangleX", u"5"},
                                                                {u"XMPRectangleY", u"8"},
                                                                {u"XMPRectangleWidth", u"15"},
                                                                {u"XMPRectangleHeight", u"16"}};
  for (const auto& [member, value] : pixels) EXPECT_EQ(vltest::Text(call(member, {i(0)}).value), value) << U8(member);
  EXPECT_EQ(At(u"XMPPersonTag", {i(1)}), u"Bo");

  // Written again, the file reads in exiftool exactly as exiftool's own did: the packet read is
  // written back, and nothing was changed in it.
  EXPECT_EQ(StructureTags(WriteJpeg("again.jpg")), StructureTags(path));
}

}  // namespace
}  // namespace vl::server
