/*
 * Checks the XMP packet writer through TXMP::WriteXMPStream and the matching reader: the fixed
 * header and trailer, how much padding goes before the trailer, how properties and namespaces are
 * spelled, and that written records read back equal. Helpers wrap a TMemoryStream so tests compare
 * plain byte strings. RoundTripRecords supplies filled records shared by the round-trip and
 * external-tool tests. The interop test saves side files, runs xmllint and exiftool over them, and
 * checks exit status and the JSON text exiftool prints.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "metadata/xmp/xmp_packet.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/datetime.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// The before bytes of 'z' stand for data already in the stream; they change the padding size but
// are cut from the returned string, so every caller sees the packet starting at offset 0.
std::string Write(const TXMP& x, size_t before = 0) {
  TMemoryStream s;
  s.WriteBytes(std::vector<uint8_t>(before, 'z'));
  x.WriteXMPStream(s);
  return std::string(s.Bytes().begin() + std::ptrdiff_t(before), s.Bytes().end());
}

TXMP ReadBack(const std::string& packet) {
  TXMP x;
  TMemoryStream s(packet.data(), packet.size());
  x.ReadXMPStream(s);
  return x;
}

// The padding between the body and the trailer.
std::string Padding(const std::string& packet) {
  // The last kTrailerSize bytes are the trailer, and the padding is taken to start just after the
  // last '>' before it, so the padding itself must contain no '>'.
  const size_t end = packet.size() - xmp::kTrailerSize;
  size_t start = packet.rfind('>', end - 1) + 1;
  return packet.substr(start, end - start);
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Records that must come back whole from a packet.
std::vector<std::pair<const char*, std::function<void(TXMP&)>>> RoundTripRecords() {
  // Each lambda fills one area of the record with XML special characters, non-ASCII text, line
  // breaks, an empty list item, negative numbers or a PLUS version, so the reader has to undo
  // every escape the writer applies.
  return {
      {"empty", [](TXMP&) {}},
      {"IPTC Core and Photoshop",
       [](TXMP& x) {
         x.IPTCCiAdrCity = u"Oslo";
         x.IPTCCiAdrCtry = u"Norway";
         x.IPTCCiAdrExtadr = u"Street 1";
         x.IPTCCiAdrPcode = u"0150";
         x.IPTCCiAdrRegion = u"Ost";
         x.IPTCCiEmailWork = u"a@b.c";
         x.IPTCCiTelWork = u"+47 1";
         x.IPTCCiUrlWork = u"http://x/?a=1&b=2";
         x.IPTCCity = u"Paris";
         x.IPTCCountry = u"France";
         x.IPTCCountryCode = u"FR";
         x.IPTCCreatorJobTitle = u"Photographer";
         x.IPTCDateCreated = EncodeDate(2014, 3, 7);
         x.IPTCDescriptionWriter = u"DW";
         x.IPTCHeadline = u"Head <line> & \"quotes\" 'apostrophes'";
         x.IPTCInstructions = u"None";
         x.IPTCIntellectualGenre = u"Genre";
         x.IPTCJobID = u"J1";
         x.IPTCLocation = u"Louvre";
         x.IPTCProvider = u"Credit";
         x.IPTCProvinceState = u"IdF";
         x.IPTCSource = u"Src";
         x.IPTCCategory = u"Cat";
         x.IPTCUrgency = 5;
         x.IPTCScene = {u"010100", u"011000"};
         x.IPTCSubjectCode = {u"04000000"};
         x.IPTCSupplementalCategories = {u"s1", u"s2"};
       }},
      {"Dublin Core and rights",
       [](TXMP& x) {
         x.IPTCCopyrightNotice = u"(c) 2024 \u00e9t\u00e9";
         x.IPTCCreator = u"Ann \u6771\u4eac";
         x.IPTCDescription = u"Line one\nline two";
         x.IPTCKeywords = {u"a", u"", u"c"};
         x.IPTCTitle = u"Title";
         x.IPTCRightsUsageTerms = u"Terms";
         x.MarkedString = u"True";
         x.XMPRating = -1;
         x.MSRating = 75;
       }},
      {"attribute with line breaks and tabs",
       [](TXMP& x) {
         x.IPTCCity = u"two\nlines\r\nand\ttab";
       }},
      {"IPTC Extension",
       [](TXMP& x) {
         x.IPTCOrganisationInImageCode = {u"o1"};
         x.IPTCOrganisationInImageName = {u"Org"};
         x.IPTCPersonInImage = {u"P1", u"P2"};
         x.IPTCEvent = u"Event";
         x.IPTCMaxAvailHeight = 1200;
         x.IPTCMaxAvailWidth = -5;
         auto& r = x.IPTCRegistryId.Add();
         r.RegItemId = u"item";
         r.RegOrgId = u"org";
         auto& e = x.IPTCEmbdEncRightsExpr.Add();
         e.EncRightsExpr = u"<odrl/>";
         e.RightsExprEncType = u"text/xml";
         auto& l = x.IPTCLocationShown.Add();
         l.City = u"Rome";
         l.WorldRegion = u"Europe";
         l.LocationId = {u"id1", u"id2"};
         x.IPTCLocationCreated.Add().CountryCode = u"IT";
         auto& a = x.IPTCArtworkOrObject.Add();
         a.CopyrightNotice = u"ACN";
         a.CurrentCopyrightOwnerID = u"COID";
         a.Creator = {u"c1", u"c2"};
         a.CreatorId = {u"ci"};
         a.DateCreated = EncodeDate(1503, 1, 2);
         a.CircaDateCreated = u"ca. 1503";
         a.StylePeriod = {u"Renaissance"};
         a.SourceInvURL = u"http://s";
         a.ContentDescription = u"CD";
         a.ContributionDescription = u"CoD";
         a.PhysicalDescription = u"PD";
         a.Title = u"Mona Lisa";
       }},
      {"PLUS",
       [](TXMP& x) {
         x.PLUSVersion = u"1.0";
         x.PLUSImageSupplier.ImageSupplierName = u"Sup";
         x.PLUSImageSupplier.ImageSupplierID = u"S1";
         auto& o = x.PLUSCopyrightOwner.Add();
         o.CopyrightOwnerName = u"Owner";
         x.PLUSCopyrightOwner.Add().CopyrightOwnerID = u"O2";
         x.PLUSImageCreator.Add().ImageCreatorName = u"IC";
         auto& lic = x.PLUSLicensor.Add();
         lic.LicensorID = u"L1";
         lic.LicensorName = u"Lic";
         lic.LicensorURL = u"http://l";
         lic.LicensorTelephone2 = u"2";
         x.PLUSMinorModelAgeDisclosure = u"AG-A25";
         x.PLUSModelReleaseID = {u"m1"};
         x.PLUSModelReleaseStatus = u"MR-NON";
         x.PLUSPropertyReleaseID = {u"p1", u"p2"};
         x.PLUSPropertyReleaseStatus = u"PR-NON";
         x.PLUSImageSupplierImageID = u"ID9";
       }},
      {"regions",
       [](TXMP& x) {
         x.AddMPRegion(u"Ann");
         x.MPRegionList[0].X = 0.25f;
         x.MPRegionList[0].Y = 0.5f;
         x.MPRegionList[0].Width = 0.125f;
         x.MPRegionList[0].Height = 0.75f;
         x.MPRegionList[0].EmailEnc = u"digest";
         x.MPRegionList[0].LiveId = u"live";
         x.AddMPRegion(u"Bob");
       }},
  };
}

}  // namespace

TEST(XmpWriter, EmptyRecordGivesACompletePacket) {
  const std::string p = Write(TXMP());
  // A 53-byte header, 4096 bytes of padding and the 19-byte trailer are the least an empty record
  // can produce.
  ASSERT_GE(p.size(), 53u + 4096u + 19u);
  EXPECT_EQ(p.substr(0, 17), "<?xpacket begin=\"");
  EXPECT_EQ(p.substr(17, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(p.substr(20, 33), "\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
  const std::string open =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  EXPECT_EQ(p.substr(53, open.size()), open);
  const size_t about = p.find("<rdf:Description rdf:about=\"uuid:");
  ASSERT_NE(about, std::string::npos);
  // 33 is the length of the about prefix up to uuid: and 36 the length of a textual UUID, so the
  // next 33 bytes must be the self-closed description, both closing tags and eight spaces.
  EXPECT_EQ(p.substr(about + 33 + 36, 33), "\"/></rdf:RDF></x:xmpmeta>" + std::string(8, ' '));
  const std::string pad = Padding(p);
  ASSERT_EQ(pad.size(), 4096u);
  // Padding is built from 100-byte lines of 99 spaces and a newline; 4096 = 40 * 100 + 96, so the
  // last line, starting at 4000, holds 95 spaces.
  EXPECT_EQ(pad.substr(0, 100), std::string(99, ' ') + "\n");
  EXPECT_EQ(pad.substr(4000), std::string(95, ' ') + "\n");
  EXPECT_EQ(p.substr(p.size() - 19), "<?xpacket end=\"w\"?>");
  EXPECT_NE(Write(TXMP()).substr(about, 80), p.substr(about, 80));  // a new uuid each time
}

TEST(XmpWriter, PaddingFollowsTheStreamSize) {
  const std::string p = Write(TXMP());
  // body is the packet length without padding and trailer; writing sizeAfterBody - body prefix
  // bytes makes the stream hold exactly sizeAfterBody bytes when the padding is chosen.
  const size_t body = p.size() - 4096 - 19;
  struct Case {
    size_t sizeAfterBody;
    size_t padding;
    std::string lastLine;
  };
  // Padding is half the stream size, floored, but never below 4096. For example, 8193 / 2 = 4096;
  // 8194 / 2 = 4097, giving a 96-space last line; and 8402 / 2 = 4201 = 42 * 100 + 1, leaving a
  // final line that is only a newline.
  const Case cases[] = {
      {8192, 4096, std::string(95, ' ') + "\n"},
      {8193, 4096, std::string(95, ' ') + "\n"},
      {8194, 4097, std::string(96, ' ') + "\n"},
      {8402, 4201, "\n"},
      {100000 + body, 50000 + body / 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeAfterBody);
    const std::string pad = Padding(Write(TXMP(), c.sizeAfterBody - body));
    EXPECT_EQ(pad.size(), c.padding);
    // An empty expected line skips the check for the large case, whose line layout depends on
    // body.
    if (!c.lastLine.empty()) {
      EXPECT_EQ(pad.substr(pad.rfind('\n', pad.size() - 2) + 1), c.lastLine);
    }
  }
}

TEST(XmpWriter, PacketNeverOutgrowsAJpegSegment) {
  TXMP x;
  x.IPTCDescription = WideString(50000, u'd');
  const std::string p = Write(x);
  EXPECT_EQ(p.size(), xmp::kMaxJpegPacket);  // half the size would be about 25,000 bytes of padding
  // At 70,000 characters the body alone is past the limit, so no padding is written, yet the text
  // is still read back whole.
  x.IPTCDescription = WideString(70000, u'd');
  const std::string big = Write(x);
  EXPECT_TRUE(Padding(big).empty());
  EXPECT_EQ(ReadBack(big).IPTCDescription.size(), 70000u);
}

TEST(XmpWriter, PropertiesAndTheirNamespaces) {
  struct Case {
    const char* name;
    std::function<void(TXMP&)> set;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Each case lists substrings that must and must not appear in the packet. A negative XMP rating
  // is written, while a negative MS rating adds neither its namespace nor the xmp one. Attributes
  // keep apostrophes but element text escapes them. A region without width gets no rectangle, PLUS
  // properties without a version get 1.2.0, and year 987 is written as 0987.
  const Case cases[] = {
      {"negative XMP rating", [](TXMP& x) { x.XMPRating = -1; },
       {"xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"", "xmp:Rating=\"-1\""}, {"MicrosoftPhoto"}},
      {"negative MS rating writes nothing", [](TXMP& x) { x.MSRating = -1; }, {}, {"MicrosoftPhoto", "xmlns:xmp"}},
      {"urgency alone", [](TXMP& x) { x.IPTCUrgency = 5; },
       {"xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"", "photoshop:Urgency=\"5\""}, {}},
      {"escaping",
       [](TXMP& x) {
         x.IPTCCity = u"a&b<c>d\"e'f";
         x.IPTCTitle = u"a&b<c>d\"e'f";
       },
       {"photoshop:City=\"a&amp;b&lt;c&gt;d&quot;e'f\"", ">a&amp;b&lt;c&gt;d&quot;e&apos;f</rdf:li>"}, {}},
      {"region without width has no rectangle", [](TXMP& x) { x.AddMPRegion(u"Ann"); },
       {"<MPReg:PersonDisplayName xmlns:MPReg=\"http://ns.microsoft.com/photo/1.2/t/Region#\">Ann<"},
       {"MPReg:Rectangle"}},
      {"region rectangle",
       [](TXMP& x) {
         x.AddMPRegion(u"Ann");
         x.MPRegionList[0].X = 0.25f;
         x.MPRegionList[0].Y = 0.5f;
         x.MPRegionList[0].Width = 0.1f;
         x.MPRegionList[0].Height = 0.2f;
       },
       {">0.25, 0.5, 0.1, 0.2</MPReg:Rectangle>"}, {}},
      {"PLUS version kept", [](TXMP& x) { x.PLUSVersion = u"1.0"; }, {"plus:Version=\"1.0\""}, {}},
      {"PLUS version default", [](TXMP& x) { x.PLUSModelReleaseStatus = u"MR-NON"; },
       {"plus:Version=\"1.2.0\"", "xmlns:plus=\"http://ns.useplus.org/ldf/xmp/1.0/\""}, {}},
      {"empty keyword", [](TXMP& x) { x.IPTCKeywords = {u""}; }, {"<dc:subject><rdf:Bag><rdf:li/></rdf:Bag>"}, {}},
      {"supplemental categories under their standard name", [](TXMP& x) { x.IPTCSupplementalCategories = {u"s"}; },
       {"<photoshop:SupplementalCategories><rdf:Bag><rdf:li>s</rdf:li></rdf:Bag></photoshop:SupplementalCategories>"},
       {"SupplementalCategory>"}},
      {"early years keep four digits", [](TXMP& x) { x.IPTCDateCreated = EncodeDate(987, 6, 5); },
       {"photoshop:DateCreated=\"0987-06-05\""}, {}},
      {"characters XML forbids never reach the packet",
       [](TXMP& x) {
         // 0x01 and 0x1F are dropped, and each lone surrogate is replaced by the three-byte
         // sequence the present list expects.
         x.IPTCCity = WideString(u"a\x01" u"b") + char16_t(0xD800) + u"c";
         x.IPTCTitle = WideString(u"t\x1F") + char16_t(0xDC00);
       },
       {"photoshop:City=\"ab\xEF\xBF\xBD" "c\"", ">t\xEF\xBF\xBD</rdf:li>"}, {"\x01", "\x1F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMP x;
    c.set(x);
    const std::string p = Write(x);
    for (const auto& s : c.present) EXPECT_TRUE(Contains(p, s)) << s;
    for (const auto& s : c.absent) EXPECT_FALSE(Contains(p, s)) << s;
  }
}

TEST(XmpWriter, RoundTripGivesEachRecordBack) {
  for (const auto& [name, fill] : RoundTripRecords()) {
    SCOPED_TRACE(name);
    TXMP x;
    fill(x);
    const TXMP back = ReadBack(Write(x));
    // The writer supplies a default PLUS version of 1.2.0 when any PLUS property is set, so the
    // expected record gets it too before comparing.
    TXMP expected = x;
    if (expected.HasPLUSValues() && expected.PLUSVersion.empty()) expected.PLUSVersion = u"1.2.0";
    EXPECT_TRUE(back == expected);
    // These compare as UTF-8 strings so a mismatch in the escaped fields prints both values, which
    // the bool from == does not.
    EXPECT_EQ(U8(back.IPTCHeadline), U8(expected.IPTCHeadline));
    EXPECT_EQ(U8(back.IPTCCity), U8(expected.IPTCCity));
  }
}

TEST(XmpWriter, SideFileRoundTrip) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("meta.xmp"));
  TXMP x;
  x.IPTCCity = u"Paris";
  x.SaveToFile(path);
  TXMP y;
  y.LoadFromFile(path);
  EXPECT_EQ(y.IPTCCity, u"Paris");
  // Loading a file that does not exist raises EvlJPEGError with the path in the message, and the
  // record keeps the values it had.
  try {
    y.LoadFromFile(W(dir.file("missing.xmp")));
    FAIL();
  } catch (const EvlJPEGError& e) {
    EXPECT_EQ(e.Message(), u"File not found: " + W(dir.file("missing.xmp")));
  }
  EXPECT_EQ(y.IPTCCity, u"Paris");
}

TEST(InteropXmp, XmllintAndExiftoolReadWhatWeWrite) {
  REQUIRE_TOOL("xmllint");
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  // Each record is saved in turn to the same path, overwriting the last one, and xmllint must
  // parse it with exit status 0.
  for (const auto& [name, fill] : RoundTripRecords()) {
    SCOPED_TRACE(name);
    TXMP x;
    fill(x);
    const std::string path = dir.file("side.xmp");
    x.SaveToFile(W(path));
    const auto lint = vltest::Run("xmllint --noout " + vltest::Quote(path));
    EXPECT_EQ(lint.status, 0) << lint.output;
  }
  TXMP x;
  // Filling one record with every lambda lets later fills overwrite shared fields, which is why
  // City is expected with line breaks rather than Paris.
  for (const auto& [name, fill] : RoundTripRecords()) fill(x);
  const std::string path = dir.file("all.xmp");
  x.SaveToFile(W(path));
  const auto r = vltest::Run(
      "exiftool -j -n -struct -XMP-photoshop:City -XMP-photoshop:Urgency -XMP-dc:Title -XMP-dc:Subject "
      "-XMP-dc:Creator -XMP-xmp:Rating -XMP-photoshop:DateCreated -XMP-iptcCore:CreatorContactInfo "
      "-XMP-iptcExt:LocationShown -XMP-plus:Licensor -XMP-xmpRights:Marked -XMP-MP:RegionInfoMP " +
          vltest::Quote(path),
      false);
  ASSERT_EQ(r.status, 0) << r.output;
  // These are substrings of exiftool's JSON output: -n keeps Urgency and Rating numeric, and
  // exiftool prints the date with colons.
  for (const char* expected :
       {"\"City\": \"two\\nlines\\r\\nand\\ttab\"", "\"Urgency\": 5", "\"Title\": \"Title\"",
        "\"Subject\": [\"a\",\"\",\"c\"]", "\"Creator\": [\"Ann \xE6\x9D\xB1\xE4\xBA\xAC\"]", "\"Rating\": -1",
        "\"DateCreated\": \"2014:03:07\"", "\"CiAdrCity\": \"Oslo\"", "\"CiUrlWork\": \"http://x/?a=1&b=2\"",
        "\"LocationId\": [\"id1\",\"id2\"]", "\"WorldRegion\": \"Europe\"", "\"LicensorName\": \"Lic\"",
        "\"Marked\": true", "\"PersonDisplayName\": \"Ann\"", "\"Rectangle\": \"0.25, 0.5, 0.125, 0.75\"",
        "\"PersonLiveIdCID\": \"live\""})
    EXPECT_TRUE(Contains(r.output, expected)) << expected << "\n" << r.output;
}
