// The structured XMP members checked with exiftool, both ways from one table: what a script puts
// into every IPTC Extension and PLUS structure, the ratings and the person regions is what
// exiftool reads from the JPEG written, and what exiftool wrote is what the members read. Every
// packet written is well-formed XML to xmllint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/core/strings.h"
#include "tests/metadata/xmp/xmp_exiftool_fields.h"
#include "tests/server/metadata_members_fixture.h"
#include "tests/support/exiftool_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using exiftool::Node;
using xmptest::Kind;

// The groups these members fill, as exiftool lists them.
const char kStructureGroups[] =
    "-XMP-iptcExt:all -XMP-plus:all -XMP-MP:all -XMP-xmp:Rating -XMP-microsoft:RatingPercent";

struct InteropXmpStructureMembers : metatest::MetadataMembers {
  vltest::TempDir dir;

  void Add(const std::u16string& method, std::vector<Variant> args = {}) {
    const vltest::CallResult r = call(method, std::move(args));
    ASSERT_EQ(r.hr, com::S_OK) << U8(method) << ": " << U8(r.description);
  }
  void Set(const std::u16string& member, const std::string& text, std::vector<Variant> index = {}) {
    const vltest::CallResult r = vltest::Put(object.get(), member, Variant::String(W(text)), std::move(index));
    ASSERT_EQ(r.hr, com::S_OK) << U8(member) << ": " << U8(r.description);
  }
  std::string Item(const std::u16string& member, std::vector<Variant> index = {}) {
    return U8(Text(member, std::move(index)));
  }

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

// A field of the object reached through the members a script calls: read into exiftool's form,
// and set from it.
struct XmpMember {
  std::function<Node(InteropXmpStructureMembers&)> get;
  std::function<void(InteropXmpStructureMembers&, const Node&)> set;
};
using XmpMemberRow = exiftool::Row<XmpMember>;

Variant Nth(int i) { return Variant::Int32(i); }

// A property of text, or of a whole number.
XmpMember XmpText(const std::u16string& name) {
  return {[name](InteropXmpStructureMembers& t) { return Node::Text(t.Item(name)); },
          [name](InteropXmpStructureMembers& t, const Node& n) { t.Set(name, n.text); }};
}
XmpMember XmpNumber(const std::u16string& name) {
  return {[name](InteropXmpStructureMembers& t) { return Node::Text(t.Item(name)); },
          [name](InteropXmpStructureMembers& t, const Node& n) { t.put(name, Variant::Int32(std::stoi(n.text))); }};
}
// A term of the PLUS vocabulary: the code set, the full name read.
XmpMember XmpTerm(const std::u16string& name) {
  return {[name](InteropXmpStructureMembers& t) { return xmptest::PlusTermOf(t.Item(name)); },
          [name](InteropXmpStructureMembers& t, const Node& n) { t.Set(name, n.text); }};
}
// A list: its count, its items by index, and an Add for each new item.
XmpMember XmpList(const std::u16string& name) {
  return {[name](InteropXmpStructureMembers& t) {
            std::vector<Node> items;
            for (int i = 0, n = std::stoi(t.Item(name + u"Count")); i < n; ++i)
              items.push_back(Node::Text(t.Item(name, {Nth(i)})));
            return Node::List(std::move(items));
          },
          [name](InteropXmpStructureMembers& t, const Node& n) {
            for (const Node& item : n.items) t.Add(name + u"Add", {Variant::String(W(item.text))});
          }};
}

// One field of structure `i`: the member is the prefix and the field's name; a list inside the
// structure has its own count and Add, which take the structure's index first.
Node StructureFieldOf(InteropXmpStructureMembers& t, const std::u16string& member, Kind kind, int i) {
  if (kind == Kind::kList) {
    std::vector<Node> items;
    for (int j = 0, n = std::stoi(t.Item(member + u"Count", {Nth(i)})); j < n; ++j)
      items.push_back(Node::Text(t.Item(member, {Nth(i), Nth(j)})));
    return Node::List(std::move(items));
  }
  if (kind == Kind::kDay) return Node::Text(xmptest::DayText(t.get(member, {Nth(i)}).value.get().date));
  if (kind == Kind::kTerm) return xmptest::PlusTermOf(t.Item(member, {Nth(i)}));
  return Node::Text(t.Item(member, {Nth(i)}));
}
void SetStructureField(InteropXmpStructureMembers& t, const std::u16string& member, Kind kind, int i, const Node& n) {
  if (n.Empty()) return;
  if (kind == Kind::kList) {
    for (const Node& item : n.items) t.Add(member + u"Add", {Nth(i), Variant::String(W(item.text))});
  } else if (kind == Kind::kDay) {
    ASSERT_EQ(vltest::Put(t.object.get(), member, Variant::Date(xmptest::DayValue(n.text)), {Nth(i)}).hr, com::S_OK);
  } else {
    t.Set(member, n.text, {Nth(i)});
  }
}

// A list of structures: `list` with its Count and Add, each field the member `prefix` + its name.
template <class T>
XmpMember XmpStructures(const std::u16string& list, const std::u16string& prefix, const xmptest::Fields<T>& fields) {
  return {[=](InteropXmpStructureMembers& t) {
            std::vector<Node> items;
            for (int i = 0, n = std::stoi(t.Item(list + u"Count")); i < n; ++i) {
              std::vector<std::pair<std::string, Node>> values;
              for (const auto& [name, field] : fields)
                values.emplace_back(name, StructureFieldOf(t, prefix + W(name), field.kind, i));
              items.push_back(Node::Structure(std::move(values)));
            }
            return Node::List(std::move(items));
          },
          [=](InteropXmpStructureMembers& t, const Node& n) {
            for (int i = 0; i < int(n.items.size()); ++i) {
              t.Add(list + u"Add");
              for (const auto& [name, field] : fields)
                SetStructureField(t, prefix + W(name), field.kind, i, n.items[size_t(i)].Field(name));
            }
          }};
}

// The person regions of an image of width x height: a region is added by its name, its rectangle
// set and read in whole pixels.
XmpMember XmpRegions(int width, int height) {
  const char16_t* const edges[] = {u"XMPRectangleX", u"XMPRectangleY", u"XMPRectangleWidth", u"XMPRectangleHeight"};
  return {[=](InteropXmpStructureMembers& t) {
            std::vector<Node> regions;
            for (int i = 0, n = std::stoi(t.Item(u"XMPPersonTagCount")); i < n; ++i) {
              double px[4];
              for (int e = 0; e < 4; ++e) px[e] = std::stod(U8(vltest::Text(t.call(edges[e], {Nth(i)}).value)));
              char rectangle[96] = "";
              if (px[0] || px[1] || px[2] || px[3])
                std::snprintf(rectangle, sizeof rectangle, "%.9g, %.9g, %.9g, %.9g", px[0] / width, px[1] / height,
                              px[2] / width, px[3] / height);
              regions.push_back(Node::Structure({{"PersonDisplayName", Node::Text(t.Item(u"XMPPersonTag", {Nth(i)}))},
                                                 {"PersonEmailDigest", Node::Text(t.Item(u"XMPPersonEmailDigest", {Nth(i)}))},
                                                 {"PersonLiveIdCID", Node::Text(t.Item(u"XMPPersonLiveIdCID", {Nth(i)}))},
                                                 {"Rectangle", Node::Text(rectangle)}}));
            }
            return Node::Structure({{"Regions", Node::List(std::move(regions))}});
          },
          [=](InteropXmpStructureMembers& t, const Node& n) {
            const std::vector<Node>& regions = n.Field("Regions").items;
            for (int i = 0; i < int(regions.size()); ++i) {
              const Node& r = regions[size_t(i)];
              t.Add(u"AddXMPPersonTag", {Variant::String(W(r.Field("PersonDisplayName").text))});
              float x = 0, y = 0, w = 0, h = 0;
              if (std::sscanf(r.Field("Rectangle").text.c_str(), "%f, %f, %f, %f", &x, &y, &w, &h) == 4)
                t.Add(u"SetXMPRectanglePX", {Nth(i), Nth(int(std::lround(x * width))), Nth(int(std::lround(y * height))),
                                             Nth(int(std::lround(w * width))), Nth(int(std::lround(h * height)))});
              for (const auto& [field, member] : {std::pair{"PersonEmailDigest", u"XMPPersonEmailDigest"},
                                                  std::pair{"PersonLiveIdCID", u"XMPPersonLiveIdCID"}})
                if (!r.Field(field).Empty()) t.Set(member, r.Field(field).text, {Nth(i)});
            }
          }};
}

// The picture both directions use: the regions' fractions are whole pixels of it.
constexpr int kRegionWidth = 200, kRegionHeight = 100;

// Every structure with a value in each field, a second one of several, text beyond ASCII, a
// repeated release identifier (duplicates are kept) and a region without a rectangle.
const std::vector<XmpMemberRow>& StructureRows() {
  static const std::vector<XmpMemberRow> rows = {
      {"XMP-iptcExt:ArtworkOrObject",
       "[{AOCircaDateCreated=c. 1650,AOContentDescription=A still life,AOContributionDescription=Restored,"
       "AOCopyrightNotice=(c) Museum,AOCreator=[C1,C2],AOCreatorId=[CI1],AOCurrentCopyrightOwnerId=OwnerID,"
       "AOCurrentCopyrightOwnerName=Owner,AOCurrentLicensorId=LicID,AOCurrentLicensorName=Licensor,"
       "AODateCreated=2020:01:02,AOPhysicalDescription=Oil on canvas,AOSource=Collection,AOSourceInvNo=Inv 42,"
       "AOSourceInvURL=http://example.com/inv/42,AOStylePeriod=[Baroque,Late],"
       "AOTitle=Nature morte \xc3\xa0 la cruche},{AOSource=Second}]",
       XmpStructures(u"IPTCArtworkOrObject", u"IPTC", xmptest::ArtworkFields())},
      {"XMP-iptcExt:LocationShown",
       "[{City=Paris,CountryCode=FR,CountryName=France,LocationId=[L1,L2],ProvinceState=IDF,Sublocation=Louvre,"
       "WorldRegion=Europe},{City=Bergen}]",
       XmpStructures(u"IPTCLocationShown", u"IPTCLocationShown", xmptest::LocationFields())},
      {"XMP-iptcExt:LocationCreated", "[{City=Troms\xc3\xb8,LocationId=[L3],WorldRegion=Europe}]",
       XmpStructures(u"IPTCLocationCreated", u"IPTCLocationCreated", xmptest::LocationFields())},
      {"XMP-iptcExt:RegistryID", "[{RegItemId=I1,RegOrgId=O1},{RegOrgId=O2}]",
       XmpStructures(u"IPTCRegistryId", u"IPTCRegistryId", xmptest::RegistryFields())},
      {"XMP-iptcExt:OrganisationInImageCode", "[OC1,OC2]", XmpList(u"IPTCOrganisationInImageCode")},
      {"XMP-iptcExt:OrganisationInImageName", "[ON1,ON2]", XmpList(u"IPTCOrganisationInImageName")},
      {"XMP-iptcExt:PersonInImage", "[Ann,Bo]", XmpList(u"IPTCPersonInImage")},
      {"XMP-iptcExt:Event", "Fair", XmpText(u"IPTCEvent")},
      {"XMP-iptcExt:MaxAvailHeight", "600", XmpNumber(u"IPTCMaxAvailHeight")},
      {"XMP-iptcExt:MaxAvailWidth", "800", XmpNumber(u"IPTCMaxAvailWidth")},
      {"XMP-plus:CopyrightOwner", "[{CopyrightOwnerID=COID,CopyrightOwnerName=CO}]",
       XmpStructures(u"PLUSCopyrightOwner", u"PLUS", xmptest::CopyrightOwnerFields())},
      {"XMP-plus:ImageCreator", "[{ImageCreatorID=ICID,ImageCreatorName=IC},{ImageCreatorID=ID2,ImageCreatorName=IC2}]",
       XmpStructures(u"PLUSImageCreator", u"PLUS", xmptest::ImageCreatorFields())},
      {"XMP-plus:Licensor",
       "[{LicensorCity=Nice,LicensorCountry=France,LicensorEmail=l@example.com,LicensorExtendedAddress=Bat B,"
       "LicensorID=LID,LicensorName=LName,LicensorPostalCode=06000,LicensorRegion=PACA,LicensorStreetAddress=1 Rue,"
       "LicensorTelephone1=111,LicensorTelephone2=222,LicensorTelephoneType1=work,LicensorTelephoneType2=cell,"
       "LicensorURL=http://example.com/l}]",
       XmpStructures(u"PLUSLicensor", u"PLUS", xmptest::LicensorFields())},
      {"XMP-plus:MinorModelAgeDisclosure", "AG-A25", XmpTerm(u"PLUSMinorModelAgeDisclosure")},
      {"XMP-plus:ModelReleaseID", "[MR1,MR1]", XmpList(u"PLUSModelReleaseID")},
      {"XMP-plus:ModelReleaseStatus", "MR-LMR", XmpTerm(u"PLUSModelReleaseStatus")},
      {"XMP-plus:PropertyReleaseID", "[PR1]", XmpList(u"PLUSPropertyReleaseID")},
      {"XMP-plus:PropertyReleaseStatus", "PR-NAP", XmpTerm(u"PLUSPropertyReleaseStatus")},
      {"XMP-MP:RegionInfoMP",
       "{Regions=[{PersonDisplayName=Ann,PersonEmailDigest=d41d8cd98f00b204e9800998ecf8427e,PersonLiveIdCID=1234,"
       "Rectangle=0.25|, 0.25|, 0.5|, 0.5},{PersonDisplayName=Bo}]}",
       XmpRegions(kRegionWidth, kRegionHeight)},
      {"XMP-xmp:Rating", "3", XmpNumber(u"FFO_Rating")},
      {"XMP-microsoft:RatingPercent", "50", XmpNumber(u"FFO_RatingPercent")},
  };
  return rows;
}

TEST_F(InteropXmpStructureMembers, ExiftoolReadsWhatAScriptPutIntoEveryStructure) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("xmllint");
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(kRegionWidth, kRegionHeight))}).hr, com::S_OK);
  for (const XmpMemberRow& row : StructureRows()) {
    SCOPED_TRACE(row.tag);
    row.field.set(*this, exiftool::Parse(row.value));
  }
  // Every value as set, and nothing else but the PLUS version, which the writer names when the
  // script left it empty.
  std::map<std::string, std::string> expected = {{"XMP-plus:PLUSVersion", "1.2.0"}};
  for (const XmpMemberRow& row : StructureRows()) expected[row.tag] = row.value;
  EXPECT_EQ(exiftool::Values(WriteJpeg("set.jpg"), kStructureGroups), expected);
}

TEST_F(InteropXmpStructureMembers, TheMembersReadWhatExiftoolWrote) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("xmllint");
  const std::string path = dir.file("tool.jpg"), args = dir.file("tool.args");
  ASSERT_EQ(vltest::Run("convert -size " + std::to_string(kRegionWidth) + "x" + std::to_string(kRegionHeight) +
                        " gradient:navy-orange " + vltest::Quote(path))
                .status,
            0);
  vltest::WriteBytes(args, vltest::BytesOf(exiftool::Arguments(StructureRows())));
  const auto made =
      vltest::Run("exiftool -q -overwrite_original -@ " + vltest::Quote(args) + " " + vltest::Quote(path));
  ASSERT_EQ(made.status, 0) << made.output;
  exiftool::ExpectListed(StructureRows(), exiftool::Values(path, kStructureGroups));
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(path))}).hr, com::S_OK);

  for (const XmpMemberRow& row : StructureRows()) EXPECT_EQ(exiftool::Serialise(row.field.get(*this)), row.value) << row.tag;
  // The regions' fractions as the record holds them, not only as whole pixels.
  for (const XmpMemberRow& row : StructureRows()) {
    if (std::string(row.tag) == "XMP-MP:RegionInfoMP") {
      EXPECT_EQ(exiftool::Serialise(xmptest::Regions().get(*m().FXMP)), row.value);
    }
  }

  // Written again, the file reads in exiftool exactly as exiftool's own did: the packet read is
  // written back, and nothing was changed in it.
  EXPECT_EQ(exiftool::Values(WriteJpeg("again.jpg"), kStructureGroups), exiftool::Values(path, kStructureGroups));
}

}  // namespace
}  // namespace vl::server
