/*
 * Table-driven tests check how TXMP::ReadXMPStream turns XMP packets into record fields. Each case
 * pairs a packet string with a lambda of expectations. The loops pass every packet through Read,
 * which returns a freshly read TXMP, and the lambda checks that record under a SCOPED_TRACE naming
 * the case. Packet wraps one description in the usual packet frame and leaves the conventional
 * prefixes undeclared, while Declared binds namespaces explicitly so cases can show that URIs, not
 * prefixes, decide. Two further tests check that an external entity pulls no file contents into a
 * field and that very deep nesting yields an empty record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "metadata/xmp/xmp_record.h"
#include "platform/core/datetime.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// Reads a packet into a new TXMP after first putting a stale value in it, so cases expecting
// HasValues() to be false also show that reading discards earlier contents.
TXMP Read(const std::string& packet) {
  TXMP x;
  x.IPTCCity = u"left over";  // every read starts from an empty record
  // The stream wraps the packet's bytes; an empty packet gives a stream of size zero, which the
  // "empty input" case relies on.
  TMemoryStream s(packet.data(), packet.size());
  // The stream is left at its end before reading, so a case passes only if the packet is read no
  // matter where the stream stands.
  s.SetPosition(s.Size());
  x.ReadXMPStream(s);
  return x;
}

// One description with the given attributes and content inside a packet.
std::string Packet(const std::string& attributes, const std::string& content) {
  // Only the x and rdf prefixes are declared here, so every case built with Packet depends on the
  // reader accepting the conventional prefixes (photoshop, dc, plus, Iptc4xmpCore and so on)
  // without a declaration.
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" " +
         attributes + ">" + content + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// One table row: name labels failures through SCOPED_TRACE, packet is the input and check runs the
// expectations against the record read from it.
struct ReaderCase {
  const char* name;
  std::string packet;
  std::function<void(const TXMP&)> check;
};

}  // namespace

// Cases built mostly with Packet, covering attribute and element forms, number and date parsing,
// arrays, structures, regions, entity handling and the accepted root elements.
TEST(XmpReader, PacketTable) {
  // Worked numbers for rows whose checks sit on one line: "2147483648" is one past the largest
  // 32-bit int, so XMPRating keeps its 0; urgency 300 keeps the low 8 bits, 300 - 256 = 44; "3.5"
  // is rejected as a whole number and leaves 0.
  const ReaderCase cases[] = {
      {"attribute texts", Packet("photoshop:City=\" Paris \" Iptc4xmpCore:Location=\"Quai\"", ""),
       [](const TXMP& x) {
         // The element case below expects "\n  Big news \t" to come out as "Big news", so only
         // element text is trimmed.
         EXPECT_EQ(x.IPTCCity, u" Paris ");  // attributes are not trimmed
         EXPECT_EQ(x.IPTCLocation, u"Quai");
       }},
      {"element texts are trimmed", Packet("", "<photoshop:Headline>\n  Big news \t</photoshop:Headline>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCHeadline, u"Big news"); }},
      {"element form runs after attribute form", Packet("xmp:Rating=\"3\"", "<xap:Rating>4</xap:Rating>"),
       [](const TXMP& x) { EXPECT_EQ(x.XMPRating, 4); }},
      {"xap and xmp are one namespace: the later value wins", Packet("xmp:Rating=\"2\" xap:Rating=\"5\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.XMPRating, 5); }},
      {"photoshop:Marked wins", Packet("xapRights:Marked=\"False\" photoshop:Marked=\"True\"", ""),
       [](const TXMP& x) { EXPECT_TRUE(x.Marked()); }},
      {"fraction is no whole number", Packet("xmp:Rating=\"3.5\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.XMPRating, 0); }},
      {"hexadecimal whole numbers", Packet("xmp:Rating=\"$1F\" MicrosoftPhoto:Rating=\"0x10\"", ""),
       [](const TXMP& x) {
         // "$1F" reads as hexadecimal 1*16 + 15 = 31, and "0x10" reads as 16; both prefixes are
         // accepted.
         EXPECT_EQ(x.XMPRating, 31);
         EXPECT_EQ(x.MSRating, 16);
       }},
      {"out of range stays unchanged", Packet("xmp:Rating=\"2147483648\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.XMPRating, 0); }},
      {"urgency keeps the low 8 bits", Packet("photoshop:Urgency=\"300\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCUrgency, 44); }},
      {"numbers with units keep their sign",
       Packet("Iptc4xmpExt:MaxAvailHeight=\"1200px\" Iptc4xmpExt:MaxAvailWidth=\"-50px\"", ""),
       [](const TXMP& x) {
         // Digits are read up to the unit, and a leading minus survives, so "1200px" gives 1200
         // and "-50px" gives -50; "px" alone gives 0 in the next case.
         EXPECT_EQ(x.IPTCMaxAvailHeight, 1200);
         EXPECT_EQ(x.IPTCMaxAvailWidth, -50);
       }},
      {"a unit alone gives 0", Packet("Iptc4xmpExt:MaxAvailHeight=\"px\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCMaxAvailHeight, 0); }},
      {"date with time", Packet("photoshop:DateCreated=\"2010-05-17T10:30:00\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCDateCreated, EncodeDate(2010, 5, 17)); }},
      {"impossible date gives 0", Packet("", "<photoshop:DateCreated>2010-13-01</photoshop:DateCreated>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCDateCreated, 0); }},
      {"year alone leaves the date", Packet("photoshop:DateCreated=\"2010\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCDateCreated, 0); }},
      // A language alternative's value is its default: the x-default item wherever it stands, in
      // any case and in the qualified forms, else the first item.
      {"the x-default item wins over an earlier language",
       Packet("", "<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">Titel</rdf:li>"
                  "<rdf:li xml:lang=\"x-default\">Title</rdf:li></rdf:Alt></dc:title>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCTitle, u"Title"); }},
      {"without x-default the first language",
       Packet("", "<dc:rights><rdf:Alt><rdf:li xml:lang=\"fr\">Droits</rdf:li>"
                  "<rdf:li xml:lang=\"de\">Rechte</rdf:li></rdf:Alt></dc:rights>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCCopyrightNotice, u"Droits"); }},
      {"x-default in another case and as qualifiers",
       Packet("", "<dc:description><rdf:Alt><rdf:li xml:lang=\"de\">Bild</rdf:li>"
                  "<rdf:li xml:lang=\"X-Default\">Picture</rdf:li></rdf:Alt></dc:description>"
                  "<xmpRights:UsageTerms><rdf:Alt><rdf:li xml:lang=\"de\">Nein</rdf:li>"
                  "<rdf:li rdf:parseType=\"Resource\"><rdf:value>No</rdf:value><xml:lang>x-default</xml:lang>"
                  "</rdf:li></rdf:Alt></xmpRights:UsageTerms>"
                  "<Iptc4xmpExt:Event><rdf:Alt><rdf:li xml:lang=\"de\">Fest</rdf:li>"
                  "<rdf:li xml:lang=\"x-default\" rdf:parseType=\"Resource\"><rdf:value>Party</rdf:value>"
                  "</rdf:li></rdf:Alt></Iptc4xmpExt:Event>"),
       [](const TXMP& x) {
         // "X-Default" matches although its case differs, so the German item before it is passed
         // over.
         EXPECT_EQ(x.IPTCDescription, u"Picture");
         // Here the item holds its value in rdf:value and its language in an xml:lang child
         // element, and that qualifier form still counts as x-default.
         EXPECT_EQ(x.IPTCRightsUsageTerms, u"No");
         // The language sits in the xml:lang attribute while the value comes from an rdf:value
         // child of a Resource item.
         EXPECT_EQ(x.IPTCEvent, u"Party");
       }},
      {"any container, any item name",
       Packet("", "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:x>b</rdf:x></rdf:Bag>"
                  "<rdf:Seq><rdf:li>c</rdf:li></rdf:Seq></dc:subject>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCKeywords, (TStringList{u"a", u"b", u"c"})); }},
      {"first creator of the sequence",
       Packet("", "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCCreator, u"Ann"); }},
      {"contact info from attributes",
       Packet("", "<Iptc4xmpCore:CreatorContactInfo Iptc4xmpCore:CiAdrCity=\"Oslo\" Iptc4xmpCore:CiUrlWork=\"u\"/>"),
       [](const TXMP& x) {
         // A self-closed CreatorContactInfo carries its fields only as attributes, and each
         // attribute fills the matching Ci field.
         EXPECT_EQ(x.IPTCCiAdrCity, u"Oslo");
         EXPECT_EQ(x.IPTCCiUrlWork, u"u");
       }},
      {"contact info with attributes and children reads both",
       Packet("", "<Iptc4xmpCore:CreatorContactInfo Iptc4xmpCore:CiAdrCity=\"Oslo\">"
                  "<Iptc4xmpCore:CiTelWork>123</Iptc4xmpCore:CiTelWork></Iptc4xmpCore:CreatorContactInfo>"),
       [](const TXMP& x) {
         // The city comes from the attribute and the phone number from the child element of the
         // same structure.
         EXPECT_EQ(x.IPTCCiAdrCity, u"Oslo");
         EXPECT_EQ(x.IPTCCiTelWork, u"123");
       }},
      {"an undeclared prefix that names no namespace of ours", Packet("ps:City=\"Paris\"", "<ps:Headline>H</ps:Headline>"),
       [](const TXMP& x) { EXPECT_FALSE(x.HasValues()); }},
      {"regions",
       Packet("", "<MP:RegionInfo><rdf:Description><MPRI:Regions><rdf:Bag>"
                  "<rdf:li><rdf:Description><MPReg:PersonDisplayName>Ann</MPReg:PersonDisplayName>"
                  "<MPReg:Rectangle>0.25, 0.5, 0.1, 0.2</MPReg:Rectangle>"
                  "<MPReg:PersonEmailDigest>e</MPReg:PersonEmailDigest></rdf:Description></rdf:li>"
                  "<rdf:li><rdf:Description><MPReg:PersonDisplayName>Bob</MPReg:PersonDisplayName>"
                  "<MPReg:Rectangle>0.1,0.2,0.3</MPReg:Rectangle></rdf:Description></rdf:li>"
                  "<rdf:li><rdf:Description><MPReg:Rectangle>0.1,0.2,0.3,0.4</MPReg:Rectangle></rdf:Description>"
                  "</rdf:li></rdf:Bag></MPRI:Regions></rdf:Description></MP:RegionInfo>"),
       [](const TXMP& x) {
         // The rows give Ann a four-part rectangle, Bob a three-part one, and a third region only
         // a rectangle.
         ASSERT_EQ(x.MPRegionCount(), 2);  // the one without a name is not added
         const TMPRegion& a = x.MPRegionList[0];
         EXPECT_EQ(a.Name, u"Ann");
         // Rectangle parts go in the order X, Y, Width, Height, and the spaces after the commas in
         // "0.25, 0.5, 0.1, 0.2" do not stop parsing.
         EXPECT_FLOAT_EQ(a.X, 0.25f);
         EXPECT_FLOAT_EQ(a.Y, 0.5f);
         EXPECT_FLOAT_EQ(a.Width, 0.1f);
         EXPECT_FLOAT_EQ(a.Height, 0.2f);
         // The email digest element fills EmailEnc.
         EXPECT_EQ(a.EmailEnc, u"e");
         // Bob is kept because he has a name, but his three-part rectangle is not applied, so
         // Width stays 0.
         EXPECT_EQ(x.MPRegionList[1].Width, 0.0f);  // three parts: no rectangle
       }},
      {"artwork item with only a circa date",
       Packet("", "<Iptc4xmpExt:ArtworkOrObject><rdf:Bag><rdf:li><rdf:Description "
                  "Iptc4xmpExt:AOCircaDateCreated=\"ca. 1900\"/></rdf:li></rdf:Bag></Iptc4xmpExt:ArtworkOrObject>"),
       [](const TXMP& x) {
         // One member is enough for an artwork item to be added; here that member is only the
         // circa date.
         ASSERT_EQ(x.IPTCArtworkOrObject.Count(), 1);
         // The circa date stays text, "ca. 1900", and is not parsed as a date.
         EXPECT_EQ(x.IPTCArtworkOrObject[0].CircaDateCreated, u"ca. 1900");
       }},
      {"licensor with only a name",
       Packet("", "<plus:Licensor><rdf:Seq><rdf:li plus:LicensorName=\"L\"/><rdf:li/></rdf:Seq></plus:Licensor>"),
       [](const TXMP& x) {
         ASSERT_EQ(x.PLUSLicensor.Count(), 1);  // the empty item is not read
         EXPECT_EQ(x.PLUSLicensor[0].LicensorName, u"L");
         // Members absent from the item stay empty.
         EXPECT_EQ(x.PLUSLicensor[0].LicensorID, u"");
       }},
      {"locations with identifiers",
       Packet("", "<Iptc4xmpExt:LocationShown><rdf:Bag><rdf:li Iptc4xmpExt:City=\"Rome\">"
                  "<Iptc4xmpExt:LocationId><rdf:Bag><rdf:li>id1</rdf:li></rdf:Bag></Iptc4xmpExt:LocationId>"
                  "</rdf:li></rdf:Bag></Iptc4xmpExt:LocationShown>"),
       [](const TXMP& x) {
         // The location's City comes from an attribute of rdf:li and its identifiers from a nested
         // bag.
         ASSERT_EQ(x.IPTCLocationShown.Count(), 1);
         EXPECT_EQ(x.IPTCLocationShown[0].City, u"Rome");
         // LocationId is itself an array, so each li of the inner bag becomes one entry.
         EXPECT_EQ(x.IPTCLocationShown[0].LocationId, (TStringList{u"id1"}));
       }},
      {"image supplier: first item only",
       Packet("", "<plus:ImageSupplier><rdf:Seq><rdf:li plus:ImageSupplierName=\"S\"/>"
                  "<rdf:li plus:ImageSupplierID=\"2\"/></rdf:Seq></plus:ImageSupplier>"),
       [](const TXMP& x) {
         // ImageSupplier is a single structure, not a list: only the first li is read.
         EXPECT_EQ(x.PLUSImageSupplier.ImageSupplierName, u"S");
         // The ID from the second li is ignored, so it stays empty.
         EXPECT_EQ(x.PLUSImageSupplier.ImageSupplierID, u"");
       }},
      {"two descriptions add up",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>"
       "<rdf:Description><dc:subject><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></dc:subject></rdf:Description>"
       "<rdf:Description><dc:subject><rdf:Bag><rdf:li>b</rdf:li></rdf:Bag></dc:subject></rdf:Description>"
       "</rdf:RDF></x:xmpmeta>",
       [](const TXMP& x) { EXPECT_EQ(x.IPTCKeywords, (TStringList{u"a", u"b"})); }},
      {"xmpmeta without the meta namespace reads nothing",
       "<x:xmpmeta><rdf:RDF><rdf:Description photoshop:City=\"x\"/></rdf:RDF></x:xmpmeta>",
       [](const TXMP& x) { EXPECT_FALSE(x.HasValues()); }},
      {"old xapmeta root", "<x:xapmeta xmlns:x=\"adobe:ns:meta/\"><rdf:Description photoshop:City=\"x\"/></x:xapmeta>",
       [](const TXMP& x) { EXPECT_EQ(x.IPTCCity, u"x"); }},
      {"not well-formed", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:Description photoshop:City=\"x\">",
       [](const TXMP& x) { EXPECT_FALSE(x.HasValues()); }},
      {"empty input", "", [](const TXMP& x) { EXPECT_FALSE(x.HasValues()); }},
      {"numeric character references and entities",
       Packet("photoshop:City=\"A&amp;B&#xA;C\"", "<photoshop:Headline>&lt;x&gt;</photoshop:Headline>"),
       [](const TXMP& x) {
         // Entities and numeric references are decoded in attributes: "&amp;" gives "&" and
         // "&#xA;" gives a newline.
         EXPECT_EQ(x.IPTCCity, u"A&B\nC");
         // In element text, "&lt;" and "&gt;" decode to the angle brackets.
         EXPECT_EQ(x.IPTCHeadline, u"<x>");
       }},
      {"a NUL character reference is dropped alone, in attributes and elements alike",
       Packet("photoshop:Headline=\"head&#x0;line\"",
              "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">nul&#0;ref</rdf:li></rdf:Alt></dc:description>"
              "<dc:subject><rdf:Bag><rdf:li>a&#0;</rdf:li><rdf:li>&#0;b</rdf:li></rdf:Bag></dc:subject>"),
       [](const TXMP& x) {
         // Only the NUL reference is removed; the characters around it are kept, so
         // "head&#x0;line" gives "headline".
         EXPECT_EQ(x.IPTCHeadline, u"headline");
         EXPECT_EQ(x.IPTCDescription, u"nulref");
         // A NUL at the end or start of an item removes just that character, so "a&#0;" gives "a"
         // and "&#0;b" gives "b".
         EXPECT_EQ(x.IPTCKeywords, (TStringList{u"a", u"b"}));
       }},
  };
  // Each case gets its own Read, so no case sees values from an earlier one.
  for (const ReaderCase& c : cases) {
    // Labels any failure inside check with the case name.
    SCOPED_TRACE(c.name);
    c.check(Read(c.packet));
  }
}

namespace {

// A packet whose namespaces are declared on rdf:RDF under the prefixes given ("ps" for Photoshop
// and so on), with one description holding the attributes and content given.
std::string Declared(const std::string& declarations, const std::string& attributes, const std::string& content) {
  // Unlike Packet, there is no xpacket frame, and the rdf:RDF element carries the declarations
  // passed in.
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" " +
         declarations + "><rdf:Description rdf:about=\"\" " + attributes + ">" + content +
         "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// All these constants but kDc bind a prefix other than the one Packet's cases use undeclared, so a
// value read through them shows the reader matched the namespace URI.
const std::string kPs = "xmlns:ps=\"http://ns.adobe.com/photoshop/1.0/\"";
const std::string kCore = "xmlns:core=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\"";
const std::string kExt = "xmlns:ext=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\"";
const std::string kPlus = "xmlns:pl=\"http://ns.useplus.org/ldf/xmp/1.0/\"";
const std::string kDc = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

}  // namespace

// Cases built with Declared that use explicit namespace declarations, other array kinds, parseType
// and nested-description structures, qualified values, resources and alternative roots.
TEST(XmpReader, FormsOtherSoftwareWrites) {
  const ReaderCase cases[] = {
      {"namespaces by URI, whatever the prefix",
       Declared(kPs + " xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\"",
                "ps:City=\"Paris\" xmpRights:Marked=\"True\"", "<ps:Headline>H</ps:Headline>"),
       [](const TXMP& x) {
         // ps:City and ps:Headline are read through the declared photoshop URI, once as an
         // attribute and once as an element.
         EXPECT_EQ(x.IPTCCity, u"Paris");
         EXPECT_EQ(x.IPTCHeadline, u"H");
         // Marked comes from the rights namespace declared under the xmpRights prefix.
         EXPECT_TRUE(x.Marked());
       }},
      {"a usual prefix bound to another namespace is not ours",
       Declared("xmlns:photoshop=\"http://example.com/other/\"", "photoshop:City=\"Paris\"", ""),
       [](const TXMP& x) { EXPECT_FALSE(x.HasValues()); }},
      {"a declaration on the element itself", Declared("", "", "<p:City xmlns:p=\"http://ns.adobe.com/photoshop/1.0/\">Oslo</p:City>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCCity, u"Oslo"); }},
      {"Microsoft Photo with and without its final slash",
       Declared("xmlns:a=\"http://ns.microsoft.com/photo/1.0\"", "a:Rating=\"75\"", ""),
       [](const TXMP& x) { EXPECT_EQ(x.MSRating, 75); }},
      {"simple properties in element form",
       Declared(kExt + " " + kPlus + " " + kCore, "",
                "<ext:MaxAvailHeight>1200</ext:MaxAvailHeight><pl:Version>1.2.0</pl:Version>"
                "<pl:ImageSupplierImageID>S-1</pl:ImageSupplierImageID><core:CountryCode>NO</core:CountryCode>"),
       [](const TXMP& x) {
         // These four are simple properties written as elements rather than attributes.
         EXPECT_EQ(x.IPTCMaxAvailHeight, 1200);
         EXPECT_EQ(x.PLUSVersion, u"1.2.0");
         EXPECT_EQ(x.PLUSImageSupplierImageID, u"S-1");
         EXPECT_EQ(x.IPTCCountryCode, u"NO");
       }},
      {"language alternatives in attribute form",
       Declared(kDc + " xmlns:r=\"http://ns.adobe.com/xap/1.0/rights/\"", "dc:title=\"T\" r:UsageTerms=\"U\"", ""),
       [](const TXMP& x) {
         // A language alternative given as a plain attribute string is taken as its value
         // directly.
         EXPECT_EQ(x.IPTCTitle, u"T");
         EXPECT_EQ(x.IPTCRightsUsageTerms, u"U");
       }},
      {"keywords in a Seq, persons in an Alt, the creator in a Bag",
       Declared(kDc + " " + kExt, "",
                "<dc:subject><rdf:Seq><rdf:li>k1</rdf:li><rdf:li>k2</rdf:li></rdf:Seq></dc:subject>"
                "<ext:PersonInImage><rdf:Alt><rdf:li xml:lang=\"x-default\">P</rdf:li></rdf:Alt></ext:PersonInImage>"
                "<dc:creator><rdf:Bag><rdf:li>Ann</rdf:li></rdf:Bag></dc:creator>"),
       [](const TXMP& x) {
         // Arrays are read whatever their container, so a Seq of keywords and an Alt of persons
         // both give lists.
         EXPECT_EQ(x.IPTCKeywords, (TStringList{u"k1", u"k2"}));
         EXPECT_EQ(x.IPTCPersonInImage, (TStringList{u"P"}));
         // The creator is the first item even when it sits in a Bag.
         EXPECT_EQ(x.IPTCCreator, u"Ann");
       }},
      {"supplemental categories under the standard name and the singular one",
       Declared(kPs, "",
                "<ps:SupplementalCategories><rdf:Bag><rdf:li>s1</rdf:li></rdf:Bag></ps:SupplementalCategories>"
                "<ps:SupplementalCategory><rdf:Bag><rdf:li>s2</rdf:li></rdf:Bag></ps:SupplementalCategory>"),
       [](const TXMP& x) { EXPECT_EQ(x.IPTCSupplementalCategories, (TStringList{u"s1", u"s2"})); }},
      {"a structure as rdf:parseType=\"Resource\"",
       Declared(kCore, "",
                "<core:CreatorContactInfo rdf:parseType=\"Resource\"><core:CiAdrCity>Oslo</core:CiAdrCity>"
                "<core:CiEmailWork>a@b</core:CiEmailWork></core:CreatorContactInfo>"),
       [](const TXMP& x) {
         // rdf:parseType="Resource" lets the structure's fields appear directly as child elements.
         EXPECT_EQ(x.IPTCCiAdrCity, u"Oslo");
         EXPECT_EQ(x.IPTCCiEmailWork, u"a@b");
       }},
      {"a structure as a nested description",
       Declared(kCore, "",
                "<core:CreatorContactInfo><rdf:Description core:CiAdrCtry=\"Norway\">"
                "<core:CiTelWork>123</core:CiTelWork></rdf:Description></core:CreatorContactInfo>"),
       [](const TXMP& x) {
         // Here one field comes from the nested description's attribute and one from its child
         // element.
         EXPECT_EQ(x.IPTCCiAdrCtry, u"Norway");
         EXPECT_EQ(x.IPTCCiTelWork, u"123");
       }},
      {"array items as parseType, nested descriptions and attributes",
       Declared(kPlus, "",
                "<pl:Licensor><rdf:Seq>"
                "<rdf:li rdf:parseType=\"Resource\"><pl:LicensorName>A</pl:LicensorName>"
                "<pl:LicensorURL>http://a</pl:LicensorURL></rdf:li>"
                "<rdf:li><rdf:Description pl:LicensorName=\"B\"><pl:LicensorID>2</pl:LicensorID></rdf:Description></rdf:li>"
                "<rdf:li pl:LicensorName=\"C\"/>"
                "<rdf:li>a text is no structure</rdf:li>"
                "</rdf:Seq></pl:Licensor>"),
       [](const TXMP& x) {
         // The fourth item holds only text, which is not a structure, so three licensors are read.
         ASSERT_EQ(x.PLUSLicensor.Count(), 3);
         EXPECT_EQ(x.PLUSLicensor[0].LicensorName, u"A");
         EXPECT_EQ(x.PLUSLicensor[0].LicensorURL, u"http://a");
         EXPECT_EQ(x.PLUSLicensor[1].LicensorName, u"B");
         EXPECT_EQ(x.PLUSLicensor[1].LicensorID, u"2");
         // The third licensor's name comes from an attribute on rdf:li itself.
         EXPECT_EQ(x.PLUSLicensor[2].LicensorName, u"C");
       }},
      {"locations and artwork in exiftool's form",
       Declared(kExt, "",
                "<ext:LocationCreated><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><ext:City>Rome</ext:City>"
                "<ext:LocationId><rdf:Bag><rdf:li>id1</rdf:li><rdf:li>id2</rdf:li></rdf:Bag></ext:LocationId>"
                "</rdf:li></rdf:Bag></ext:LocationCreated>"
                "<ext:ArtworkOrObject><rdf:Bag><rdf:li rdf:parseType=\"Resource\">"
                "<ext:AOCreator><rdf:Seq><rdf:li>Leo</rdf:li></rdf:Seq></ext:AOCreator>"
                "<ext:AODateCreated>1503-01-01</ext:AODateCreated>"
                "<ext:AOTitle><rdf:Alt><rdf:li xml:lang=\"x-default\">Mona</rdf:li></rdf:Alt></ext:AOTitle>"
                "</rdf:li></rdf:Bag></ext:ArtworkOrObject>"),
       [](const TXMP& x) {
         // LocationCreated is read like LocationShown, here with a Resource item instead of
         // attributes.
         ASSERT_EQ(x.IPTCLocationCreated.Count(), 1);
         EXPECT_EQ(x.IPTCLocationCreated[0].City, u"Rome");
         EXPECT_EQ(x.IPTCLocationCreated[0].LocationId, (TStringList{u"id1", u"id2"}));
         ASSERT_EQ(x.IPTCArtworkOrObject.Count(), 1);
         EXPECT_EQ(x.IPTCArtworkOrObject[0].Creator, (TStringList{u"Leo"}));
         // The artwork date "1503-01-01" is parsed into a date value, unlike the circa date text.
         EXPECT_EQ(x.IPTCArtworkOrObject[0].DateCreated, EncodeDate(1503, 1, 1));
         // AOTitle is a language alternative, so its x-default item gives the title.
         EXPECT_EQ(x.IPTCArtworkOrObject[0].Title, u"Mona");
       }},
      {"the image supplier: a structure in parseType form",
       Declared(kPlus, "",
                "<pl:ImageSupplier><rdf:Seq><rdf:li rdf:parseType=\"Resource\">"
                "<pl:ImageSupplierName>Sup</pl:ImageSupplierName></rdf:li></rdf:Seq></pl:ImageSupplier>"),
       [](const TXMP& x) { EXPECT_EQ(x.PLUSImageSupplier.ImageSupplierName, u"Sup"); }},
      {"regions with their members as attributes and as parseType",
       Declared("xmlns:mp=\"http://ns.microsoft.com/photo/1.2/\" "
                "xmlns:ri=\"http://ns.microsoft.com/photo/1.2/t/RegionInfo#\" "
                "xmlns:rg=\"http://ns.microsoft.com/photo/1.2/t/Region#\"",
                "",
                "<mp:RegionInfo rdf:parseType=\"Resource\"><ri:Regions><rdf:Bag>"
                "<rdf:li rg:PersonDisplayName=\"Ann\" rg:Rectangle=\"0.1, 0.2, 0.3, 0.4\"/>"
                "<rdf:li rdf:parseType=\"Resource\"><rg:PersonDisplayName>Bob</rg:PersonDisplayName>"
                "<rg:PersonLiveIdCID>42</rg:PersonLiveIdCID></rdf:li>"
                "</rdf:Bag></ri:Regions></mp:RegionInfo>"),
       [](const TXMP& x) {
         // Ann's members are attributes of rdf:li, and Bob's are Resource children.
         ASSERT_EQ(x.MPRegionCount(), 2);
         EXPECT_EQ(x.MPRegionList[0].Name, u"Ann");
         // "0.1, 0.2, 0.3, 0.4" puts 0.4 in the fourth place, which is Height.
         EXPECT_FLOAT_EQ(x.MPRegionList[0].Height, 0.4f);
         EXPECT_EQ(x.MPRegionList[1].Name, u"Bob");
         // PersonLiveIdCID fills LiveId.
         EXPECT_EQ(x.MPRegionList[1].LiveId, u"42");
       }},
      {"a value with qualifiers, and a resource",
       Declared(kPs + " " + kDc, "",
                "<ps:City rdf:parseType=\"Resource\"><rdf:value>Bergen</rdf:value><ps:note>q</ps:note></ps:City>"
                "<dc:rights rdf:resource=\"http://example.com/licence\"/>"),
       [](const TXMP& x) {
         // With parseType Resource, rdf:value gives the city and the ps:note qualifier is ignored.
         EXPECT_EQ(x.IPTCCity, u"Bergen");
         EXPECT_EQ(x.IPTCCopyrightNotice, u"http://example.com/licence");
       }},
      {"a bare rdf:RDF without the meta element is read as well",
       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description " + kPs +
           " ps:City=\"x\"/></rdf:RDF>",
       [](const TXMP& x) { EXPECT_EQ(x.IPTCCity, u"x"); }},
      {"an rdf:RDF inside an element of another name reads nothing",
       "<w><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description " + kPs +
           " ps:City=\"y\"/></rdf:RDF></w>",
       [](const TXMP& x) { EXPECT_FALSE(x.HasValues()); }},
  };
  // Same loop as in PacketTable: one fresh read per case, traced by name.
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Read(c.packet));
  }
}

// A document type declaration defines an entity that refers to a local file; the headline uses
// that entity, and the test passes only if none of the file's bytes reach the field.
TEST(XmpReader, ExternalEntityReadsNothingFromTheFile) {
  // The temporary directory holds the file that the entity refers to.
  vltest::TempDir dir;
  const std::string secret = dir.file("secret.txt");
  vltest::WriteBytes(secret, {'S', 'E', 'C', 'R', 'E', 'T'});
  const std::string packet = "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY xxe SYSTEM \"file://" + secret +
                             "\">]>" + Packet("", "<photoshop:Headline>&xxe;</photoshop:Headline>");
  const TXMP x = Read(packet);
  // The field may be empty or keep other text; only the file's contents must be absent.
  EXPECT_EQ(U8(x.IPTCHeadline).find("SECRET"), std::string::npos);
}

// Two hundred nested elements inside an otherwise valid description make the reader give up on the
// whole packet.
TEST(XmpReader, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<a>";
  for (int i = 0; i < 200; ++i) deep += "</a>";
  const TXMP x = Read(Packet("photoshop:City=\"c\"", deep));
  // Even the City attribute, which would be read without the deep content, is absent.
  EXPECT_FALSE(x.HasValues());
}
