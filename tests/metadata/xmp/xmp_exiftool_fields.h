// Every field the XMP record holds, as exiftool names it, with one value each: the table that the
// tests reading exiftool's packets, those writing packets for exiftool and those carrying packets
// through the object share. A row's field reads the record into exiftool's form and sets it from
// that form.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "metadata/xmp/xmp_record.h"
#include "platform/core/datetime.h"
#include "platform/core/strings.h"
#include "tests/support/exiftool_testing.h"

namespace xmptest {

using exiftool::Node;

// What a field holds, for tests that reach it by another road (the scripting members).
enum class Kind { kText, kList, kNumber, kDay, kTerm, kStructure };

// A field of a record, or of one structure of a list.
template <class R>
struct Field {
  // Only labels the field for tests that reach it another way; get and set never read it.
  Kind kind;
  // Builds exiftool's form of the member from the record without changing it. The interop tests
  // serialise the Node it returns and compare that text with a row's value.
  std::function<Node(const R&)> get;
  // Overwrites the member from exiftool's form. The list and structure setters clear first, so a
  // set replaces what the record held and never appends to it.
  std::function<void(R&, const Node&)> set;
};
// A structure's fields by exiftool's names.
template <class R>
using Fields = std::vector<std::pair<std::string, Field<R>>>;

// Captures the member pointer by value, so one Field serves every record of type R. The text is
// UTF-8 in the Node and a wide string in the record, and it is converted each way.
template <class R>
Field<R> Text(vl::WideString R::*m) {
  return {Kind::kText,
          [m](const R& r) { return Node::Text(vl::U8(r.*m)); },
          [m](R& r, const Node& n) { r.*m = vl::Utf8ToWide(n.text); }};
}

template <class R>
Field<R> List(vl::TStringList R::*m) {
  // Each string becomes one text item. An empty list gives a list of no items.
  return {Kind::kList,
          [m](const R& r) {
            std::vector<Node> items;
            // Items keep the record's order, because the packets compare lists such as "[k1,k2]"
            // item by item.
            for (const vl::WideString& s : r.*m) items.push_back(Node::Text(vl::U8(s)));
            return Node::List(std::move(items));
          },
          [m](R& r, const Node& n) {
            (r.*m).Clear();
            // After the clear, each item's text is added in order. "[P1,P2]" leaves exactly two
            // strings, and an item's own items or fields are not read.
            for (const Node& item : n.items) (r.*m).Add(vl::Utf8ToWide(item.text));
          }};
}

// A whole number; 0 is none.
template <class R, class N>
Field<R> Number(N R::*m) {
  // 0 reads as empty text, and empty text sets 0, so "none" survives a round trip. 1200 reads as
  // "1200". The setter parses with std::stoi, which takes the leading digits and ignores any text
  // after them.
  return {Kind::kNumber,
          [m](const R& r) { return Node::Text(r.*m ? std::to_string(r.*m) : ""); },
          [m](R& r, const Node& n) { r.*m = n.text.empty() ? N(0) : N(std::stoi(n.text)); }};
}

// A day as exiftool writes dates, "YYYY:MM:DD"; 0 is none. A time of day is no part of these
// fields: one there is named, so that it shows as a difference.
inline std::string DayText(vl::TDateTime day) {
  // 0 is no date, so it lists as empty text and matches a row with nothing set.
  if (day == 0) return "";
  int y = 0, m = 0, d = 0;
  // The whole days are split into year, month and day. A day of 2 January 2020 gives y=2020, m=1,
  // d=2, which print as "2020:01:02".
  vl::DecodeDate(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d", y, m, d);
  // Any fraction left over means the value holds a time of day. The words added make the text
  // differ from the row's date, so the mismatch shows in the test output.
  return std::string(text) + (day != std::floor(day) ? " and a time of day" : "");
}
inline vl::TDateTime DayValue(const std::string& text) {
  int y = 0, m = 0, d = 0;
  // Three numbers separated by colons are needed. Empty or other text gives 0, which is no date.
  // Text after the day is ignored, so "2020:01:02 and a time of day" still sets 2 January 2020.
  return std::sscanf(text.c_str(), "%d:%d:%d", &y, &m, &d) == 3 ? vl::EncodeDate(y, m, d) : 0;
}

template <class R>
Field<R> Day(vl::TDateTime R::*m) {
  // Pairs DayText for reading with DayValue for setting, so a date row round-trips as
  // "YYYY:MM:DD".
  return {Kind::kDay, [m](const R& r) { return Node::Text(DayText(r.*m)); },
          [m](R& r, const Node& n) { r.*m = DayValue(n.text); }};
}

// A term of the PLUS vocabulary. exiftool lists a term by its code and writes its full name into
// the file: read, a field must hold the full name; set, it takes the code, as a script does.
inline Node PlusTermOf(const std::string& stored) {
  // The prefix that every full term stored in the record must start with.
  static const std::string vocabulary = "http://ns.useplus.org/ldf/vocab/";
  // An empty member lists as empty, like any unset text.
  if (stored.empty()) return Node::Text("");
  // A stored value without the prefix is marked. A bare code therefore never passes as a match for
  // the row's code.
  if (!stored.starts_with(vocabulary)) return Node::Text("(not a full term) " + stored);
  // Strips the prefix: the prefix followed by "MR-NON" lists as "MR-NON".
  return Node::Text(stored.substr(vocabulary.size()));
}

template <class R>
Field<R> PlusTerm(vl::WideString R::*m) {
  // set stores the code exactly as given, while get expects the full name. A record filled here
  // and read straight back, before passing through a packet, shows the "(not a full term)" mark.
  return {Kind::kTerm, [m](const R& r) { return PlusTermOf(vl::U8(r.*m)); },
          [m](R& r, const Node& n) { r.*m = vl::Utf8ToWide(n.text); }};
}

template <class T>
Node StructureOf(const T& item, const Fields<T>& fields) {
  // One name and value pair per table entry, in the table's order. The serialised structure
  // therefore follows the table's order.
  std::vector<std::pair<std::string, Node>> values;
  for (const auto& [name, field] : fields) values.emplace_back(name, field.get(item));
  return Node::Structure(std::move(values));
}
template <class T>
void SetStructure(T& item, const Node& n, const Fields<T>& fields) {
  // Every field of the table is set, not only those the node names, so each member of the item is
  // overwritten.
  for (const auto& [name, field] : fields) field.set(item, n.Field(name));
}

// A structure made of the record's own fields.
template <class R>
Field<R> Structure(Fields<R> fields) {
  // Both lambdas copy the table, so the Fields given need not outlive the returned Field. The
  // structure's members are direct members of R, not a nested object.
  return {Kind::kStructure,
          [fields](const R& r) { return StructureOf(r, fields); },
          [fields](R& r, const Node& n) { SetStructure(r, n, fields); }};
}

// A list of structures.
template <class R, class T>
Field<R> Structures(vl::TStructureList<T> R::*m, Fields<T> fields) {
  return {Kind::kStructure,
          [m, fields](const R& r) {
            std::vector<Node> items;
            // Indexes with Count and operator[], one structure node per element, all under one
            // list node.
            for (int i = 0; i < (r.*m).Count(); ++i) items.push_back(StructureOf((r.*m)[i], fields));
            return Node::List(std::move(items));
          },
          [m, fields](R& r, const Node& n) {
            (r.*m).Clear();
            // Add appends a new element and gives it back to be filled.
            // "[{RegItemId=r1,RegOrgId=o1},{RegItemId=r2}]" leaves two entries, and the second
            // keeps an unset RegOrgId.
            for (const Node& item : n.items) SetStructure((r.*m).Add(), item, fields);
          }};
}

// One structure, which exiftool lists as a list of one.
template <class R, class T>
Field<R> OneStructure(T R::*m, Fields<T> fields) {
  return {Kind::kStructure,
          [m, fields](const R& r) {
            const Node one = StructureOf(r.*m, fields);
            // A structure whose values are all empty counts as no structure. An unset supplier
            // therefore lists as an empty list, not as a list of one empty structure.
            return Node::List(one.Empty() ? std::vector<Node>{} : std::vector<Node>{one});
          },
          [m, fields](R& r, const Node& n) { SetStructure(r.*m, n.items.empty() ? Node() : n.items[0], fields); }};
}

// One text, which exiftool lists as a list of one.
template <class R>
Field<R> OneItem(vl::WideString R::*m) {
  // The text is listed as a list of one, matching a row such as "[Ann ...]". Setting keeps only
  // the first item, so any further items are dropped.
  return {Kind::kList,
          [m](const R& r) {
            return Node::List((r.*m).empty() ? std::vector<Node>{} : std::vector<Node>{Node::Text(vl::U8(r.*m))});
          },
          [m](R& r, const Node& n) { r.*m = n.items.empty() ? vl::WideString() : vl::Utf8ToWide(n.items[0].text); }};
}

// A region's rectangle: its corner and size as fractions of the image, "x, y, w, h", each with
// as many digits as tell one float from the next.
inline Field<vl::TMPRegion> Rectangle() {
  return {Kind::kText,
          [](const vl::TMPRegion& r) {
            // Four zeros mean the region has no rectangle, so it lists as empty text.
            if (r.X == 0 && r.Y == 0 && r.Width == 0 && r.Height == 0) return Node::Text("");
            char text[96];
            // Nine significant digits are enough to tell one float from the next, so a value
            // written and read back as a float compares equal. 0.125 prints as "0.125" and 0.75 as
            // "0.75".
            std::snprintf(text, sizeof text, "%.9g, %.9g, %.9g, %.9g", double(r.X), double(r.Y), double(r.Width),
                          double(r.Height));
            return Node::Text(text);
          },
          [](vl::TMPRegion& r, const Node& n) {
            // The text is read straight into the four members. Unless all four parse, every member
            // is reset to 0, so empty text clears a rectangle that had been partly read.
            if (std::sscanf(n.text.c_str(), "%f, %f, %f, %f", &r.X, &r.Y, &r.Width, &r.Height) != 4)
              r.X = r.Y = r.Width = r.Height = 0;
          }};
}

// The person regions: a structure holding the list of regions.
inline Field<vl::TXMP> Regions() {
  // A region's name, email digest, live id and rectangle, keyed by exiftool's names.
  const Fields<vl::TMPRegion> fields = {{"PersonDisplayName", Text(&vl::TMPRegion::Name)},
                                        {"PersonEmailDigest", Text(&vl::TMPRegion::EmailEnc)},
                                        {"PersonLiveIdCID", Text(&vl::TMPRegion::LiveId)},
                                        {"Rectangle", Rectangle()}};
  // The region info is a structure of one field, "Regions", whose value is the list of person
  // regions.
  return {Kind::kStructure,
          [fields](const vl::TXMP& x) {
            std::vector<Node> regions;
            for (const vl::TMPRegion& r : x.MPRegionList) regions.push_back(StructureOf(r, fields));
            // An empty region list still gives a structure holding an empty list.
            return Node::Structure({{"Regions", Node::List(std::move(regions))}});
          },
          [fields](vl::TXMP& x, const Node& n) {
            // The old regions are cleared before the new ones are filled. Each item of the node's
            // "Regions" list then gives exactly one new region.
            x.MPRegionList.clear();
            for (const Node& region : n.Field("Regions").items) SetStructure(x.MPRegionList.emplace_back(), region, fields);
          }};
}

using Row = exiftool::Row<Field<vl::TXMP>>;

// Built once, on the first call, and shared by reference between the LocationCreated and
// LocationShown rows.
inline const Fields<vl::TLocationDetails>& LocationFields() {
  using T = vl::TLocationDetails;
  static const Fields<T> fields = {{"City", Text(&T::City)},
                                   {"CountryCode", Text(&T::CountryCode)},
                                   {"CountryName", Text(&T::CountryName)},
                                   {"LocationId", List(&T::LocationId)},
                                   {"ProvinceState", Text(&T::ProvinceState)},
                                   {"Sublocation", Text(&T::Sublocation)},
                                   {"WorldRegion", Text(&T::WorldRegion)}};
  // The static table lives for the rest of the run, so handing out a reference to it is sound.
  return fields;
}

// AODateCreated goes through Day, so the record holds a date for it. The creators, creator ids and
// style periods are lists, and the rest are texts.
inline const Fields<vl::TArtworkOrObjectDetails>& ArtworkFields() {
  using T = vl::TArtworkOrObjectDetails;
  static const Fields<T> fields = {{"AOCircaDateCreated", Text(&T::CircaDateCreated)},
                                   {"AOContentDescription", Text(&T::ContentDescription)},
                                   {"AOContributionDescription", Text(&T::ContributionDescription)},
                                   {"AOCopyrightNotice", Text(&T::CopyrightNotice)},
                                   {"AOCreator", List(&T::Creator)},
                                   {"AOCreatorId", List(&T::CreatorId)},
                                   {"AOCurrentCopyrightOwnerId", Text(&T::CurrentCopyrightOwnerID)},
                                   {"AOCurrentCopyrightOwnerName", Text(&T::CurrentCopyrightOwnerName)},
                                   {"AOCurrentLicensorId", Text(&T::CurrentLicensorId)},
                                   {"AOCurrentLicensorName", Text(&T::CurrentLicensorName)},
                                   {"AODateCreated", Day(&T::DateCreated)},
                                   {"AOPhysicalDescription", Text(&T::PhysicalDescription)},
                                   {"AOSource", Text(&T::Source)},
                                   {"AOSourceInvNo", Text(&T::SourceInvNo)},
                                   {"AOSourceInvURL", Text(&T::SourceInvURL)},
                                   {"AOStylePeriod", List(&T::StylePeriod)},
                                   {"AOTitle", Text(&T::Title)}};
  return fields;
}

// A registry entry whose org id is unset stays valid: the second row item sets only its item id.
inline const Fields<vl::TRegEntryDetail>& RegistryFields() {
  using T = vl::TRegEntryDetail;
  static const Fields<T> fields = {{"RegItemId", Text(&T::RegItemId)}, {"RegOrgId", Text(&T::RegOrgId)}};
  return fields;
}

inline const Fields<vl::TCopyrightOwner>& CopyrightOwnerFields() {
  using T = vl::TCopyrightOwner;
  static const Fields<T> fields = {{"CopyrightOwnerID", Text(&T::CopyrightOwnerID)},
                                   {"CopyrightOwnerName", Text(&T::CopyrightOwnerName)}};
  return fields;
}

// Shared with the ImageCreator row, whose second creator has a name alone.
inline const Fields<vl::TImageCreatorDetail>& ImageCreatorFields() {
  using T = vl::TImageCreatorDetail;
  static const Fields<T> fields = {{"ImageCreatorID", Text(&T::ImageCreatorID)},
                                   {"ImageCreatorName", Text(&T::ImageCreatorName)}};
  return fields;
}

// The two telephone types are PLUS terms, so the row gives them as codes ("work", "cell") and the
// record must hold their full names once read.
inline const Fields<vl::TLicensorDetail>& LicensorFields() {
  using T = vl::TLicensorDetail;
  static const Fields<T> fields = {{"LicensorCity", Text(&T::LicensorCity)},
                                   {"LicensorCountry", Text(&T::LicensorCountry)},
                                   {"LicensorEmail", Text(&T::LicensorEmail)},
                                   {"LicensorExtendedAddress", Text(&T::LicensorExtendedAddress)},
                                   {"LicensorID", Text(&T::LicensorID)},
                                   {"LicensorName", Text(&T::LicensorName)},
                                   {"LicensorPostalCode", Text(&T::LicensorPostalCode)},
                                   {"LicensorRegion", Text(&T::LicensorRegion)},
                                   {"LicensorStreetAddress", Text(&T::LicensorStreetAddress)},
                                   {"LicensorTelephone1", Text(&T::LicensorTelephone1)},
                                   {"LicensorTelephone2", Text(&T::LicensorTelephone2)},
                                   {"LicensorTelephoneType1", PlusTerm(&T::LicensorTelephoneType1)},
                                   {"LicensorTelephoneType2", PlusTerm(&T::LicensorTelephoneType2)},
                                   {"LicensorURL", Text(&T::LicensorURL)}};
  return fields;
}

// One value for every field of the record (text beyond Latin-1 among them), in exiftool's form.
inline const std::vector<Row>& RecordFields() {
  using X = vl::TXMP;
  using vl::TEncodedRightsExpressionDetail, vl::TImageSupplierDetail;
  // A row pairs exiftool's tag, the value in exiftool's serialised form ([] for a list, {} for a
  // structure) and the field that reads and sets the member. The same rows feed both the exiftool
  // arguments and, through exiftool::Parse, the record that is set directly.
  static const std::vector<Row> rows = {
      {"XMP-iptcCore:CountryCode", "NO", Text(&X::IPTCCountryCode)},
      {"XMP-iptcCore:CreatorContactInfo",
       "{CiAdrCity=Oslo,CiAdrCtry=Norway,CiAdrExtadr=Street 1,CiAdrPcode=0150,CiAdrRegion=Ost,CiEmailWork=a@b.c,"
       "CiTelWork=+47 1,CiUrlWork=http://x/}",
       Structure<X>({{"CiAdrCity", Text(&X::IPTCCiAdrCity)},
                     {"CiAdrCtry", Text(&X::IPTCCiAdrCtry)},
                     {"CiAdrExtadr", Text(&X::IPTCCiAdrExtadr)},
                     {"CiAdrPcode", Text(&X::IPTCCiAdrPcode)},
                     {"CiAdrRegion", Text(&X::IPTCCiAdrRegion)},
                     {"CiEmailWork", Text(&X::IPTCCiEmailWork)},
                     {"CiTelWork", Text(&X::IPTCCiTelWork)},
                     {"CiUrlWork", Text(&X::IPTCCiUrlWork)}})},
      {"XMP-iptcCore:IntellectualGenre", "Genre", Text(&X::IPTCIntellectualGenre)},
      {"XMP-iptcCore:Location", "Quay", Text(&X::IPTCLocation)},
      {"XMP-iptcCore:Scene", "[011200,011000]", List(&X::IPTCScene)},
      {"XMP-iptcCore:SubjectCode", "[04000000]", List(&X::IPTCSubjectCode)},
      {"XMP-iptcExt:ArtworkOrObject",
       "[{AOCircaDateCreated=ca. 1503,AOContentDescription=CD,AOContributionDescription=CoD,AOCopyrightNotice=ACN,"
       "AOCreator=[Leo,Da],AOCreatorId=[c1],AOCurrentCopyrightOwnerId=OID,AOCurrentCopyrightOwnerName=Own,"
       "AOCurrentLicensorId=LID,AOCurrentLicensorName=Lic,AODateCreated=1503:01:02,AOPhysicalDescription=PD,"
       "AOSource=Louvre,AOSourceInvNo=779,AOSourceInvURL=http://l,AOStylePeriod=[Renaissance],AOTitle=Mona}]",
       Structures(&X::IPTCArtworkOrObject, ArtworkFields())},
      {"XMP-iptcExt:EmbdEncRightsExpr", "[{EncRightsExpr=expr,RightsExprEncType=text/plain,RightsExprLangId=http://lang}]",
       Structures<X, TEncodedRightsExpressionDetail>(
           &X::IPTCEmbdEncRightsExpr, {{"EncRightsExpr", Text(&TEncodedRightsExpressionDetail::EncRightsExpr)},
                                       {"RightsExprEncType", Text(&TEncodedRightsExpressionDetail::RightsExprEncType)},
                                       {"RightsExprLangId", Text(&TEncodedRightsExpressionDetail::RightsExprLangId)}})},
      {"XMP-iptcExt:Event", "Ev", Text(&X::IPTCEvent)},
      {"XMP-iptcExt:LocationCreated", "[{City=Paris,CountryCode=FR}]", Structures(&X::IPTCLocationCreated, LocationFields())},
      {"XMP-iptcExt:LocationShown",
       "[{City=Rome,CountryCode=IT,CountryName=Italy,LocationId=[id1,id2],ProvinceState=Lazio,Sublocation=Forum,"
       "WorldRegion=Europe}]",
       Structures(&X::IPTCLocationShown, LocationFields())},
      {"XMP-iptcExt:MaxAvailHeight", "1200", Number(&X::IPTCMaxAvailHeight)},
      {"XMP-iptcExt:MaxAvailWidth", "1600", Number(&X::IPTCMaxAvailWidth)},
      {"XMP-iptcExt:OrganisationInImageCode", "[oc]", List(&X::IPTCOrganisationInImageCode)},
      {"XMP-iptcExt:OrganisationInImageName", "[on]", List(&X::IPTCOrganisationInImageName)},
      {"XMP-iptcExt:PersonInImage", "[P1,P2]", List(&X::IPTCPersonInImage)},
      {"XMP-iptcExt:RegistryID", "[{RegItemId=r1,RegOrgId=o1},{RegItemId=r2}]",
       Structures(&X::IPTCRegistryId, RegistryFields())},
      {"XMP-MP:RegionInfoMP",
       "{Regions=[{PersonDisplayName=Ann,PersonEmailDigest=dig,PersonLiveIdCID=42,Rectangle=0.125|, 0.25|, 0.5|, 0.75},"
       "{PersonDisplayName=Bob}]}",
       Regions()},
      {"XMP-microsoft:RatingPercent", "75", Number(&X::MSRating)},
      {"XMP-dc:Creator", "[Ann \xC3\x85sen]", OneItem(&X::IPTCCreator)},
      {"XMP-dc:Description", "Desc", Text(&X::IPTCDescription)},
      {"XMP-dc:Rights", "(c) Ann", Text(&X::IPTCCopyrightNotice)},
      {"XMP-dc:Subject", "[k1,k2]", List(&X::IPTCKeywords)},
      {"XMP-dc:Title", "Title", Text(&X::IPTCTitle)},
      {"XMP-photoshop:AuthorsPosition", "Photographer", Text(&X::IPTCCreatorJobTitle)},
      {"XMP-photoshop:CaptionWriter", "DW", Text(&X::IPTCDescriptionWriter)},
      {"XMP-photoshop:Category", "Cat", Text(&X::IPTCCategory)},
      {"XMP-photoshop:City", "\xC5\x81\xC3\xB3" "d\xC5\xBA", Text(&X::IPTCCity)},
      {"XMP-photoshop:Country", "Norge", Text(&X::IPTCCountry)},
      {"XMP-photoshop:Credit", "Credit", Text(&X::IPTCProvider)},
      {"XMP-photoshop:DateCreated", "2020:01:02", Day(&X::IPTCDateCreated)},
      {"XMP-photoshop:Headline", "Head", Text(&X::IPTCHeadline)},
      {"XMP-photoshop:Instructions", "None", Text(&X::IPTCInstructions)},
      {"XMP-photoshop:Source", "Src", Text(&X::IPTCSource)},
      {"XMP-photoshop:State", "Vestland", Text(&X::IPTCProvinceState)},
      {"XMP-photoshop:SupplementalCategories", "[s1,s2]", List(&X::IPTCSupplementalCategories)},
      {"XMP-photoshop:TransmissionReference", "J1", Text(&X::IPTCJobID)},
      {"XMP-photoshop:Urgency", "3", Number(&X::IPTCUrgency)},
      {"XMP-plus:CopyrightOwner", "[{CopyrightOwnerID=COID,CopyrightOwnerName=CO}]",
       Structures(&X::PLUSCopyrightOwner, CopyrightOwnerFields())},
      {"XMP-plus:ImageCreator", "[{ImageCreatorID=ICID,ImageCreatorName=IC},{ImageCreatorName=IC2}]",
       Structures(&X::PLUSImageCreator, ImageCreatorFields())},
      {"XMP-plus:ImageSupplier", "[{ImageSupplierID=SID,ImageSupplierName=Sup}]",
       OneStructure<X, TImageSupplierDetail>(&X::PLUSImageSupplier,
                                             {{"ImageSupplierID", Text(&TImageSupplierDetail::ImageSupplierID)},
                                              {"ImageSupplierName", Text(&TImageSupplierDetail::ImageSupplierName)}})},
      {"XMP-plus:ImageSupplierImageID", "SIID", Text(&X::PLUSImageSupplierImageID)},
      {"XMP-plus:Licensor",
       "[{LicensorCity=City,LicensorCountry=Ctry,LicensorEmail=l@x,LicensorExtendedAddress=Ext,LicensorID=L1,"
       "LicensorName=Lic,LicensorPostalCode=PC,LicensorRegion=Reg,LicensorStreetAddress=St,LicensorTelephone1=111,"
       "LicensorTelephone2=222,LicensorTelephoneType1=work,LicensorTelephoneType2=cell,LicensorURL=http://lic}]",
       Structures(&X::PLUSLicensor, LicensorFields())},
      {"XMP-plus:MinorModelAgeDisclosure", "AG-A18", PlusTerm(&X::PLUSMinorModelAgeDisclosure)},
      {"XMP-plus:ModelReleaseID", "[m1]", List(&X::PLUSModelReleaseID)},
      {"XMP-plus:ModelReleaseStatus", "MR-NON", PlusTerm(&X::PLUSModelReleaseStatus)},
      {"XMP-plus:PropertyReleaseID", "[p1]", List(&X::PLUSPropertyReleaseID)},
      {"XMP-plus:PropertyReleaseStatus", "PR-NON", PlusTerm(&X::PLUSPropertyReleaseStatus)},
      {"XMP-plus:PLUSVersion", "1.2.0", Text(&X::PLUSVersion)},
      {"XMP-xmp:Rating", "4", Number(&X::XMPRating)},
      {"XMP-xmpRights:Marked", "True", Text(&X::MarkedString)},
      {"XMP-xmpRights:UsageTerms", "Terms", Text(&X::IPTCRightsUsageTerms)},
  };
  // Built on the first call and kept, so every test sees the same rows in the same order.
  return rows;
}

}  // namespace xmptest
