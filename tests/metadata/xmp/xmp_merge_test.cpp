// A record read from a packet and written again: the packet it was read from comes back with only
// the properties the record changed replaced. Packets are written by hand here, in the forms other
// software uses; the expected packets are the inputs edited by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/xmp/xmp_packet.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/datetime.h"
#include "platform/core/strings.h"

using namespace vl;

namespace {

const std::string kHeader = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";

// A packet in exiftool's layout: one description per namespace, values as elements, and schemas
// the record does not hold.
const std::string kDcPart =
    " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
    "  <dc:creator>\n   <rdf:Seq>\n    <rdf:li>Ann</rdf:li>\n    <rdf:li>Bob</rdf:li>\n   </rdf:Seq>\n"
    "  </dc:creator>\n"
    "  <dc:description>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Old</rdf:li>\n"
    "    <rdf:li xml:lang='de'>Alt</rdf:li>\n   </rdf:Alt>\n  </dc:description>\n"
    "  <dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Hello</rdf:li>\n"
    "    <rdf:li xml:lang='fr'>Bonjour</rdf:li>\n   </rdf:Alt>\n  </dc:title>\n"
    " </rdf:Description>\n";
const std::string kOtherParts =
    " <rdf:Description rdf:about=''\n  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>\n"
    "  <photoshop:DateCreated>2021-03-04T05:06:07+02:00</photoshop:DateCreated>\n"
    " </rdf:Description>\n"
    " <rdf:Description rdf:about=''\n  xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'\n"
    "  xmlns:my='http://example.com/my/1.0/'\n  crs:WhiteBalance='Custom'>\n"
    "  <my:Note>1 &lt; 2 &amp; it's &#x263A;</my:Note>\n"
    " </rdf:Description>\n";
const std::string kMetaOpen =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n";
const std::string kMetaClose = "</rdf:RDF>\n</x:xmpmeta>";
const std::string kTail = "\n" + std::string(99, ' ') + "\n<?xpacket end='w'?>";

std::string ExiftoolPacket() { return kHeader + kMetaOpen + kDcPart + kOtherParts + kMetaClose + kTail; }

TXMP ReadPacket(const std::string& packet) {
  TXMP x;
  EXPECT_TRUE(x.ReadXMPBytes(std::vector<uint8_t>(packet.begin(), packet.end())));
  return x;
}

std::string WritePacket(const TXMP& x) {
  TMemoryStream s;
  x.WriteXMPStream(s);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

// The packet without its padding and trailer.
std::string Body(const std::string& packet) {
  EXPECT_TRUE(packet.ends_with(xmp::kTrailer)) << packet;
  const size_t end = packet.find_last_not_of(" \n", packet.size() - xmp::kTrailerSize - 1);
  return packet.substr(0, end + 1);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(XmpMerge, ARecordWrittenUnchangedGivesItsPacketBackAsItWas) {
  const std::string packet = ExiftoolPacket();
  const TXMP x = ReadPacket(packet);
  EXPECT_EQ(x.IPTCTitle, u"Hello");
  EXPECT_EQ(x.IPTCDateCreated, EncodeDate(2021, 3, 4));
  EXPECT_EQ(Body(WritePacket(x)), kHeader + kMetaOpen + kDcPart + kOtherParts + kMetaClose);
  // A copy carries the packet with it; a cleared record forgets it.
  TXMP copy;
  copy.Assign(x);
  EXPECT_EQ(Body(WritePacket(copy)), Body(WritePacket(x)));
  copy.Clear();
  EXPECT_EQ(copy.Kept(), nullptr);
  EXPECT_EQ(Body(WritePacket(copy)).find("crs:"), std::string::npos);
}

TEST(XmpMerge, AChangedDefaultItemIsReplacedWhereItStandsAndTheOtherLanguagesStay) {
  TXMP x = ReadPacket(ExiftoolPacket());
  x.IPTCDescription = u"New <one> & 'more'";
  x.IPTCTitle = u"Hello";  // set to what it was: nothing changes
  std::string expected = kHeader + kMetaOpen + kDcPart + kOtherParts + kMetaClose;
  expected = Replaced(expected, "'x-default'>Old<", "'x-default'>New &lt;one&gt; &amp; &apos;more&apos;<");
  const std::string written = WritePacket(x);
  EXPECT_EQ(Body(written), expected);
  const TXMP back = ReadPacket(written);
  EXPECT_EQ(back.IPTCDescription, x.IPTCDescription);
}

// The record holds one creator: a script that gives it another replaces every creator, as the
// IPTC By-lines are replaced.
TEST(XmpMerge, AnotherCreatorReplacesTheWholeSequence) {
  TXMP x = ReadPacket(ExiftoolPacket());
  ASSERT_EQ(x.IPTCCreator, u"Ann");
  x.IPTCCreator = u"Carl";
  const std::string ours =
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator><rdf:Seq>"
      "<rdf:li xml:lang=\"x-default\">Carl</rdf:li></rdf:Seq></dc:creator></rdf:Description>";
  const std::string expected =
      kHeader + kMetaOpen.substr(0, kMetaOpen.size() - 1) + ours + "\n" +
      Replaced(kDcPart, "\n  <dc:creator>\n   <rdf:Seq>\n    <rdf:li>Ann</rdf:li>\n    <rdf:li>Bob</rdf:li>\n"
                        "   </rdf:Seq>\n  </dc:creator>",
               "") +
      kOtherParts + kMetaClose;
  const std::string written = WritePacket(x);
  EXPECT_EQ(Body(written), expected);
  EXPECT_EQ(ReadPacket(written).IPTCCreator, u"Carl");
}

// A language alternative whose default is not its first item, or that has none: the x-default
// item takes the text, or a new one goes first; no other language changes.
TEST(XmpMerge, TheDefaultLanguageIsReplacedOrAddedWhereverItStands) {
  const std::string open = kHeader + kMetaOpen + "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>";
  const std::string close = "</rdf:Description>" + kMetaClose;
  struct Case {
    const char* name;
    std::string property, expected;
  };
  const Case cases[] = {
      {"German first", "<dc:description><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li><rdf:li xml:lang='x-default'>Old"
                       "</rdf:li></rdf:Alt></dc:description>",
       "<dc:description><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li><rdf:li xml:lang='x-default'>New</rdf:li>"
       "</rdf:Alt></dc:description>"},
      {"no x-default", "<dc:description><rdf:Alt>\n<rdf:li xml:lang='de'>Alt</rdf:li></rdf:Alt></dc:description>",
       "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">New</rdf:li>\n<rdf:li xml:lang='de'>Alt</rdf:li>"
       "</rdf:Alt></dc:description>"},
      {"x-default in another case, empty", "<dc:description><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li>"
                                           "<rdf:li xml:lang='X-DEFAULT'/></rdf:Alt></dc:description>",
       "<dc:description><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li><rdf:li xml:lang='X-DEFAULT'>New</rdf:li>"
       "</rdf:Alt></dc:description>"},
      {"x-default as a qualified value", "<dc:description><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li>"
                                         "<rdf:li rdf:parseType='Resource'><rdf:value>Old</rdf:value>"
                                         "<xml:lang>x-default</xml:lang></rdf:li></rdf:Alt></dc:description>",
       "<dc:description><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li><rdf:li xml:lang=\"x-default\">New</rdf:li>"
       "</rdf:Alt></dc:description>"},
      {"items of another prefix", "<dc:description><R:Alt xmlns:R='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                                  "<R:li xml:lang='de'>Alt</R:li></R:Alt></dc:description>",
       "<dc:description><R:Alt xmlns:R='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><R:li xml:lang=\"x-default\">"
       "New</R:li><R:li xml:lang='de'>Alt</R:li></R:Alt></dc:description>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMP x = ReadPacket(open + c.property + close);
    x.IPTCDescription = u"New";
    const std::string written = WritePacket(x);
    EXPECT_EQ(Body(written), open + c.expected + close);
    EXPECT_EQ(ReadPacket(written).IPTCDescription, u"New");
  }
}

// A meta element without rdf:RDF (empty, or with nothing but white space): the new description goes
// into an rdf:RDF of its own, so readers find it; the wrapper's own attributes stay.
TEST(XmpMerge, AMetaElementWithoutRdfGetsOne) {
  const std::string rdf = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                          "rdf:about=\"uuid:";
  for (const std::string& meta : {std::string("<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Tool 1'/>"),
                                  std::string("<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Tool 1'>\n</x:xmpmeta>")}) {
    SCOPED_TRACE(meta);
    TXMP x = ReadPacket(kHeader + meta + kTail);
    ASSERT_NE(x.Kept(), nullptr);
    x.IPTCCity = u"Oslo";
    const std::string written = Body(WritePacket(x));
    const std::string start = kHeader + "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Tool 1'>" + rdf;
    EXPECT_TRUE(written.starts_with(start)) << written;
    EXPECT_TRUE(written.ends_with("photoshop:City=\"Oslo\"/></rdf:RDF>" + std::string(meta.ends_with("/>") ? "" : "\n") +
                                  "</x:xmpmeta>"))
        << written;
    EXPECT_EQ(ReadPacket(written + std::string(xmp::kTrailer)).IPTCCity, u"Oslo");
  }
}

// XMP lets rdf:RDF stand without the meta element around it: such a packet is read, given back as
// it was, and edited inside its rdf:RDF like any other.
TEST(XmpMerge, AnRdfWithoutTheMetaElementIsAPacketToo) {
  const std::string rdfOpen = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
  const std::string body = rdfOpen + "\n" + kDcPart + kOtherParts + "</rdf:RDF>";
  const std::string ourHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  for (const std::string& head : {kHeader, std::string()}) {
    SCOPED_TRACE(head.empty() ? "no header" : "header");
    const std::string header = head.empty() ? ourHeader : head;
    TXMP x = ReadPacket(head + body + kTail);
    ASSERT_NE(x.Kept(), nullptr);
    EXPECT_EQ(x.IPTCTitle, u"Hello");
    EXPECT_EQ(x.IPTCCreator, u"Ann");
    EXPECT_EQ(x.IPTCDateCreated, EncodeDate(2021, 3, 4));
    // Unchanged, it comes back as it was (a packet without a header gets ours).
    EXPECT_EQ(Body(WritePacket(x)), header + body);

    x.IPTCCity = u"Oslo";
    x.IPTCDescription = u"New";
    const std::string written = WritePacket(x);
    const std::string ours =
        "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
        "photoshop:City=\"Oslo\"/>";
    EXPECT_EQ(Body(written), header + Replaced(rdfOpen + ours + "\n" + kDcPart + kOtherParts + "</rdf:RDF>",
                                               "'x-default'>Old<", "'x-default'>New<"));
    const TXMP back = ReadPacket(written);
    EXPECT_EQ(back.IPTCCity, u"Oslo");
    EXPECT_EQ(back.IPTCDescription, u"New");
    EXPECT_EQ(back.IPTCTitle, u"Hello");
  }
}

TEST(XmpMerge, AClearedPropertyLeavesThePacketUnderEveryNameItIsReadFrom) {
  const std::string packet = kHeader + kMetaOpen +
                             " <rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n"
                             "  xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/'\n"
                             "  xmlns:dc='http://purl.org/dc/elements/1.1/'\n"
                             "  photoshop:Marked='True' photoshop:City='Oslo'>\n"
                             "  <xmpRights:Marked>True</xmpRights:Marked>\n"
                             "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li>"
                             "<rdf:li xml:lang='fr'>F</rdf:li></rdf:Alt></dc:title>\n"
                             " </rdf:Description>\n" +
                             kMetaClose;
  TXMP x = ReadPacket(packet);
  ASSERT_TRUE(x.Marked());
  x.MarkedString.clear();
  x.IPTCTitle.clear();
  const std::string expected = kHeader + kMetaOpen +
                               " <rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n"
                               "  xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/'\n"
                               "  xmlns:dc='http://purl.org/dc/elements/1.1/' photoshop:City='Oslo'>\n"
                               " </rdf:Description>\n" +
                               kMetaClose;
  EXPECT_EQ(Body(WritePacket(x)), expected);
}

TEST(XmpMerge, NewAndReplacedPropertiesGoIntoADescriptionOfTheirOwn) {
  TXMP x = ReadPacket(ExiftoolPacket());
  x.IPTCHeadline = u"Head";
  x.IPTCDateCreated = EncodeDate(2022, 6, 7);
  x.IPTCKeywords.Add(u"k1");
  const std::string ours =
      "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" photoshop:DateCreated=\"2022-06-07\" "
      "photoshop:Headline=\"Head\"><dc:subject><rdf:Bag><rdf:li>k1</rdf:li></rdf:Bag></dc:subject>"
      "</rdf:Description>";
  // Ours opens the rdf:RDF, before the line break that follows its start tag.
  const std::string expected =
      kHeader + kMetaOpen.substr(0, kMetaOpen.size() - 1) + ours + "\n" + kDcPart +
      Replaced(kOtherParts, "\n  <photoshop:DateCreated>2021-03-04T05:06:07+02:00</photoshop:DateCreated>", "") +
      kMetaClose;
  const std::string written = WritePacket(x);
  EXPECT_EQ(Body(written), expected);
  const TXMP back = ReadPacket(written);
  EXPECT_TRUE(back == x);
}

TEST(XmpMerge, AnUntouchedDateKeepsItsTimeAndZone) {
  TXMP x = ReadPacket(ExiftoolPacket());
  // The same day at another time writes the same date text: the file's own value stays.
  x.IPTCDateCreated = EncodeDate(2021, 3, 4) + 0.5;
  EXPECT_NE(WritePacket(x).find("2021-03-04T05:06:07+02:00"), std::string::npos);
}

TEST(XmpMerge, APropertyUnderAnotherPrefixIsRecognisedAndReplaced) {
  const std::string packet = kHeader +
                             "<x:xmpmeta xmlns:x='adobe:ns:meta/'><R:RDF xmlns:R='http://www.w3.org/1999/02/"
                             "22-rdf-syntax-ns#'><R:Description R:about='uuid:1' xmlns:ps='http://ns.adobe.com/"
                             "photoshop/1.0/' ps:Headline='Old' ps:City='Rome'/></R:RDF></x:xmpmeta>";
  TXMP x = ReadPacket(packet);
  ASSERT_EQ(x.IPTCHeadline, u"Old");
  x.IPTCHeadline = u"New";
  // rdf is declared where the packet binds it to another prefix.
  const std::string expected =
      kHeader +
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><R:RDF xmlns:R='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about=\"uuid:1\" xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
      "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" photoshop:Headline=\"New\"/>"
      "<R:Description R:about='uuid:1' xmlns:ps='http://ns.adobe.com/photoshop/1.0/' ps:City='Rome'/>"
      "</R:RDF></x:xmpmeta>";
  const std::string written = WritePacket(x);
  EXPECT_EQ(Body(written), expected);
  EXPECT_EQ(ReadPacket(written).IPTCHeadline, u"New");
}

TEST(XmpMerge, APacketWithoutHeaderOrInAnotherEncodingGetsOurHeader) {
  const std::string bare =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>"
      "</x:xmpmeta>";
  TXMP x = ReadPacket(bare);
  x.IPTCCity = u"Oslo";
  const std::string ourHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  // The empty rdf:RDF is opened to take the description; no description was there to share its
  // subject with, so ours gets an identifier of its own.
  const std::string written = Body(WritePacket(x));
  ASSERT_TRUE(written.starts_with(ourHeader + "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www"
                                              ".w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=\"uuid:"))
      << written;
  EXPECT_TRUE(written.ends_with("photoshop:City=\"Oslo\"/></rdf:RDF></x:xmpmeta>")) << written;

  // The same packet in UTF-16 big-endian, with a property of an unknown schema.
  const std::u16string text =
      u"\uFEFF<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      u"<rdf:Description xmlns:my='http://example.com/my/1.0/' my:Shade='bl\u00e5'/></rdf:RDF></x:xmpmeta>";
  std::vector<uint8_t> utf16;
  for (char16_t c : text) utf16.insert(utf16.end(), {uint8_t(c >> 8), uint8_t(c)});
  TXMP wide;
  ASSERT_TRUE(wide.ReadXMPBytes(utf16));
  wide.IPTCCity = u"Oslo";
  const std::string merged = Body(WritePacket(wide));
  EXPECT_TRUE(merged.starts_with(ourHeader + "<x:xmpmeta")) << merged;
  EXPECT_NE(merged.find("my:Shade=\"bl\xC3\xA5\""), std::string::npos) << merged;
  EXPECT_EQ(ReadPacket(merged + std::string(xmp::kTrailer)).IPTCCity, u"Oslo");
}

TEST(XmpMerge, ChangedRegionsReplaceTheRegionInfo) {
  const std::string packet =
      kHeader + kMetaOpen +
      " <rdf:Description rdf:about='' xmlns:MP='http://ns.microsoft.com/photo/1.2/'\n"
      "  xmlns:MPRI='http://ns.microsoft.com/photo/1.2/t/RegionInfo#'\n"
      "  xmlns:MPReg='http://ns.microsoft.com/photo/1.2/t/Region#' xmlns:my='http://example.com/my/1.0/'>\n"
      "  <MP:RegionInfo rdf:parseType='Resource'><MPRI:Regions><rdf:Bag><rdf:li rdf:parseType='Resource'>"
      "<MPReg:PersonDisplayName>Ann</MPReg:PersonDisplayName></rdf:li></rdf:Bag></MPRI:Regions></MP:RegionInfo>\n"
      "  <my:Kept>yes</my:Kept>\n"
      " </rdf:Description>\n" +
      kMetaClose;
  TXMP x = ReadPacket(packet);
  ASSERT_EQ(x.MPRegionCount(), 1);
  x.MPRegionList[0].Name = u"Bo";
  const std::string written = WritePacket(x);
  EXPECT_EQ(written.find("Ann"), std::string::npos);
  EXPECT_NE(written.find("<my:Kept>yes</my:Kept>"), std::string::npos);
  const TXMP back = ReadPacket(written);
  ASSERT_EQ(back.MPRegionCount(), 1);
  EXPECT_EQ(back.MPRegionList[0].Name, u"Bo");
}

TEST(XmpMerge, AnEmptyFirstItemTakesTheText) {
  const std::string packet = kHeader + kMetaOpen +
                             "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                             "<dc:rights><rdf:Alt><rdf:li xml:lang='x-default'/><rdf:li xml:lang='nb'>N</rdf:li>"
                             "</rdf:Alt></dc:rights></rdf:Description>" +
                             kMetaClose;
  TXMP x = ReadPacket(packet);
  x.IPTCCopyrightNotice = u"(c) A";
  EXPECT_EQ(Body(WritePacket(x)), Replaced(kHeader + kMetaOpen +
                                               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                                               "<dc:rights><rdf:Alt><rdf:li xml:lang='x-default'/>"
                                               "<rdf:li xml:lang='nb'>N</rdf:li></rdf:Alt></dc:rights></rdf:Description>" +
                                               kMetaClose,
                                           "'x-default'/>", "'x-default'>(c) A</rdf:li>"));
}

TEST(XmpMerge, AListInTwoDescriptionsIsWrittenOnce) {
  const std::string packet = kHeader + kMetaOpen +
                             "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject><rdf:Bag>"
                             "<rdf:li>a</rdf:li></rdf:Bag></dc:subject></rdf:Description>"
                             "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject><rdf:Bag>"
                             "<rdf:li>b</rdf:li></rdf:Bag></dc:subject></rdf:Description>" +
                             kMetaClose;
  TXMP x = ReadPacket(packet);
  ASSERT_EQ(x.IPTCKeywords, (TStringList{u"a", u"b"}));
  x.IPTCKeywords.Add(u"c");
  const std::string written = WritePacket(x);
  EXPECT_EQ(ReadPacket(written).IPTCKeywords, (TStringList{u"a", u"b", u"c"}));
  EXPECT_EQ(written.find("<rdf:li>a</rdf:li>"), written.rfind("<rdf:li>a</rdf:li>"));
}

TEST(XmpMerge, APacketOfOtherSchemasAloneIsStillWritten) {
  const std::string packet = kHeader + kMetaOpen + kOtherParts + kMetaClose;
  TXMP x = ReadPacket(packet);
  EXPECT_TRUE(x.HasValues());  // the date
  x.IPTCDateCreated = 0;
  EXPECT_FALSE(x.HasValues());
  EXPECT_TRUE(x.HasPacketContent());  // the develop settings and the unknown schema
  EXPECT_EQ(WritePacket(x).find("DateCreated"), std::string::npos);

  // A packet of properties the record holds, all cleared, has nothing left to write.
  TXMP dated = ReadPacket(kHeader + kMetaOpen +
                          "<rdf:Description xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
                          "photoshop:DateCreated='2020-01-01'/>" +
                          kMetaClose);
  EXPECT_TRUE(dated.HasPacketContent());
  dated.IPTCDateCreated = 0;
  EXPECT_FALSE(dated.HasPacketContent());
  EXPECT_FALSE(TXMP().HasPacketContent());
}

TEST(XmpMerge, APacketThatFittedASegmentStillFitsWhenACaptionChanges) {
  // Exactly as large as one JPEG segment takes, most of it a value of another schema.
  const std::string open = kHeader + kMetaOpen + kDcPart +
                           " <rdf:Description rdf:about='' xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'>"
                           "<crs:ToneCurve>";
  const std::string close = "</crs:ToneCurve></rdf:Description>\n" + kMetaClose + "<?xpacket end='w'?>";
  const std::string packet = open + std::string(xmp::kMaxJpegPacket - open.size() - close.size(), 'c') + close;
  ASSERT_EQ(packet.size(), xmp::kMaxJpegPacket);
  TXMP x = ReadPacket(packet);
  x.IPTCDescription = u"New";  // as long as "Old": only the padding is given up
  const std::string written = WritePacket(x);
  EXPECT_LE(written.size(), xmp::kMaxJpegPacket);
  EXPECT_EQ(ReadPacket(written).IPTCDescription, u"New");
  EXPECT_NE(written.find(std::string(1000, 'c')), std::string::npos);
}

TEST(XmpMerge, AFirstItemInAnotherFormIsWrittenAnew) {
  // A title whose item carries its language as a qualifier, and one marked as a resource: the
  // record reads the first, not the second; a new title replaces the item of the first and the
  // property of the second whole.
  for (const char* title : {"<dc:title><rdf:Alt><rdf:li rdf:parseType='Resource'><rdf:value>T</rdf:value>"
                            "<xml:lang>x-default</xml:lang></rdf:li></rdf:Alt></dc:title>",
                            "<dc:title rdf:parseType='Resource'><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></dc:title>"}) {
    SCOPED_TRACE(title);
    TXMP x = ReadPacket(kHeader + kMetaOpen + "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'>" +
                        title + "</rdf:Description>" + kMetaClose);
    x.IPTCTitle = u"New";
    const std::string written = WritePacket(x);
    EXPECT_EQ(written.find("<rdf:li>T</rdf:li>"), std::string::npos);
    EXPECT_EQ(written.find("<rdf:value>"), std::string::npos);
    EXPECT_EQ(ReadPacket(written).IPTCTitle, u"New");
  }
}

namespace {

const std::string kExtendedPointerPart =
    " <rdf:Description rdf:about=''\n  xmlns:xmpNote='http://ns.adobe.com/xmp/note/'>\n"
    "  <xmpNote:HasExtendedXMP>0F6845FF7BC7AE414C61D9D67E49745C</xmpNote:HasExtendedXMP>\n"
    " </rdf:Description>\n";

// An extended packet as exiftool writes one, holding the property given.
std::string ExtendedXmpPacket(const std::string& property) {
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
         "  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n" +
         property + "\n </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>";
}

std::vector<uint8_t> MergeTestBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

// A packet that points at extended XMP keeps the pointer and hands the extension's segments back
// while the record leaves what the extension holds as it was; otherwise (a change to a property the
// extension holds, or a container without extended XMP) the pointer goes with the extension.
TEST(XmpMerge, ThePointerToExtendedXMPGoesWithTheExtension) {
  const std::string packet = kHeader + kMetaOpen + kExtendedPointerPart + kDcPart + kMetaClose + kTail;
  const std::vector<uint8_t> segments = {0xFF, 0xE1, 0, 5, 'x', 'y', 'z'};
  const std::string withoutPointer = kHeader + kMetaOpen +
                                     " <rdf:Description rdf:about=''\n  xmlns:xmpNote='http://ns.adobe.com/xmp/note/'>\n"
                                     " </rdf:Description>\n" + kDcPart + kMetaClose;
  struct Case {
    const char* name;
    std::string extension;  // the property the extended packet holds
    bool carried;
  };
  const Case cases[] = {
      {"the extension holds another property", "  <xmp:Label>long</xmp:Label>", true},
      {"the extension holds the caption", "  <dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Long</rdf:li>"
                                          "</rdf:Alt></dc:description>",
       false},
      {"the extension does not parse", "  <xmp:Label>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMP x = ReadPacket(packet);
    EXPECT_EQ(x.ExtendedXMPGuid(), "0F6845FF7BC7AE414C61D9D67E49745C");
    x.KeepExtendedXMP(segments, MergeTestBytes(ExtendedXmpPacket(c.extension)));
    x.IPTCDescription = u"New";
    const std::string caption = "'x-default'>New<";

    TMemoryStream jpeg;
    std::vector<uint8_t> extended;
    x.WriteXMPStream(jpeg, extended);
    const std::string written(jpeg.Bytes().begin(), jpeg.Bytes().end());
    EXPECT_EQ(Body(written), Replaced(c.carried ? kHeader + kMetaOpen + kExtendedPointerPart + kDcPart + kMetaClose
                                                : withoutPointer,
                                      "'x-default'>Old<", caption));
    EXPECT_EQ(extended, c.carried ? segments : std::vector<uint8_t>());
    // Any other container: the pointer goes.
    EXPECT_EQ(Body(WritePacket(x)), Replaced(withoutPointer, "'x-default'>Old<", caption));
  }

  // A pointer that named nothing in the file read stays as it was.
  TXMP x = ReadPacket(packet);
  x.IPTCDescription = u"New";
  TMemoryStream jpeg;
  std::vector<uint8_t> extended;
  x.WriteXMPStream(jpeg, extended);
  EXPECT_TRUE(extended.empty());
  EXPECT_NE(std::string(jpeg.Bytes().begin(), jpeg.Bytes().end()).find("<xmpNote:HasExtendedXMP>"), std::string::npos);
  EXPECT_NE(WritePacket(x).find("<xmpNote:HasExtendedXMP>"), std::string::npos);

  // Thumbnails the extension holds are pictures of the pixels: once the record drops them, the
  // extension goes with them.
  for (const bool dropped : {false, true}) {
    TXMP t = ReadPacket(packet);
    t.KeepExtendedXMP(segments, MergeTestBytes(ExtendedXmpPacket("  <xmp:Thumbnails><rdf:Alt><rdf:li>x</rdf:li>"
                                                                 "</rdf:Alt></xmp:Thumbnails>")));
    EXPECT_TRUE(t.HasPreviews());
    if (dropped) t.DropPreviews();
    TMemoryStream out;
    std::vector<uint8_t> carried;
    t.WriteXMPStream(out, carried);
    EXPECT_EQ(carried, dropped ? std::vector<uint8_t>() : segments);
  }
}

// Thumbnails (as exiftool writes them, as an element or under another prefix) stay while the
// record keeps them and go, alone, once it drops them; a copy drops them too.
TEST(XmpMerge, DroppedThumbnailsLeaveThePacket) {
  const std::string thumbnails =
      " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
      "  xmlns:xmpGImg='http://ns.adobe.com/xap/1.0/g/img/'>\n"
      "  <xmp:Thumbnails>\n   <rdf:Alt>\n    <rdf:li rdf:parseType='Resource'>\n"
      "     <xmpGImg:format>JPEG</xmpGImg:format>\n     <xmpGImg:image>/9j/4AAQ</xmpGImg:image>\n"
      "    </rdf:li>\n   </rdf:Alt>\n  </xmp:Thumbnails>\n </rdf:Description>\n";
  const std::string packet = kHeader + kMetaOpen + kDcPart + thumbnails + kMetaClose + kTail;
  TXMP x = ReadPacket(packet);
  EXPECT_TRUE(x.HasPreviews());
  EXPECT_EQ(Body(WritePacket(x)), kHeader + kMetaOpen + kDcPart + thumbnails + kMetaClose);
  TXMP copy;
  copy.Assign(x);
  copy.DropPreviews();
  EXPECT_FALSE(copy.HasPreviews());
  EXPECT_TRUE(x.HasPreviews());
  const std::string emptied =
      " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
      "  xmlns:xmpGImg='http://ns.adobe.com/xap/1.0/g/img/'>\n </rdf:Description>\n";
  EXPECT_EQ(Body(WritePacket(copy)), kHeader + kMetaOpen + kDcPart + emptied + kMetaClose);
  TXMP again;
  again.Assign(copy);
  EXPECT_FALSE(again.HasPreviews());

  // Under the old prefix, as an attribute-free element of a description of its own.
  TXMP xap = ReadPacket(kHeader + kMetaOpen +
                        "<rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/'>"
                        "<xap:Thumbnails><rdf:Alt><rdf:li>x</rdf:li></rdf:Alt></xap:Thumbnails></rdf:Description>" +
                        kMetaClose);
  EXPECT_TRUE(xap.HasPreviews());
  xap.DropPreviews();
  EXPECT_EQ(WritePacket(xap).find("Thumbnails"), std::string::npos);
  EXPECT_FALSE(xap.HasPacketContent());
  // A record without a packet has none.
  EXPECT_FALSE(TXMP().HasPreviews());
}

// A metadata rewrite gives a file its own thumbnails in place of the record's: the file packet's
// element as it stood, with the declarations it used from the elements around it (rdf from
// rdf:RDF, xmp and xmpGImg from its description), in a description of its own; a record of ours
// gets it too, and a record with nothing else to write writes a packet for it alone.
TEST(XmpMerge, AFilesOwnThumbnailsTakeThePlaceOfTheRecords) {
  const std::string element =
      "<xmp:Thumbnails>\n   <rdf:Alt>\n    <rdf:li rdf:parseType='Resource'>\n"
      "     <xmpGImg:format>JPEG</xmpGImg:format>\n     <xmpGImg:image>/9j/own</xmpGImg:image>\n"
      "    </rdf:li>\n   </rdf:Alt>\n  </xmp:Thumbnails>";
  const std::string file = kHeader + kMetaOpen +
                           " <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
                           "  xmlns:xmpGImg='http://ns.adobe.com/xap/1.0/g/img/' xmp:Rating='3'>\n  " +
                           element + "\n </rdf:Description>\n" + kMetaClose + kTail;
  const std::vector<uint8_t> fileBytes(file.begin(), file.end());
  const std::string standalone =
      "<xmp:Thumbnails xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:xmpGImg=\"http://ns.adobe.com/xap/1.0/g/img/\">" +
      element.substr(std::string("<xmp:Thumbnails>").size());
  const std::string description = "<rdf:Description rdf:about=\"\">" + standalone + "</rdf:Description>";

  // Read from a packet with thumbnails of its own: those go, the file's come in.
  const std::string own =
      " <rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/'>"
      "<xap:Thumbnails><rdf:Alt><rdf:li>record's</rdf:li></rdf:Alt></xap:Thumbnails></rdf:Description>\n";
  TXMP x = ReadPacket(kHeader + kMetaOpen + kDcPart + own + kMetaClose + kTail);
  x.UseFilePreviews(fileBytes);
  EXPECT_EQ(x.FilePreviews(), standalone);
  const std::string open = kMetaOpen.substr(0, kMetaOpen.size() - 1);
  EXPECT_EQ(Body(WritePacket(x)),
            kHeader + open + description + "\n" + kDcPart +
                " <rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/'></rdf:Description>\n" + kMetaClose);

  // A record of our own: the file's thumbnails beside its values, which read back as they were.
  TXMP ours;
  ours.IPTCTitle = u"Harbour";
  ours.UseFilePreviews(fileBytes);
  const std::string written = WritePacket(ours);
  EXPECT_NE(written.find(standalone + "</rdf:Description></rdf:RDF>"), std::string::npos) << written;
  const TXMP back = ReadPacket(written);
  EXPECT_EQ(back.IPTCTitle, u"Harbour");
  EXPECT_TRUE(back.HasPreviews());

  // Nothing else to write: a packet of the thumbnails alone, and without them none.
  TXMP empty;
  EXPECT_FALSE(empty.HasPacketContent());
  empty.UseFilePreviews(fileBytes);
  EXPECT_TRUE(empty.HasPacketContent());
  EXPECT_TRUE(ReadPacket(WritePacket(empty)).HasPreviews());
  TXMP none = ReadPacket(kHeader + kMetaOpen + own + kMetaClose + kTail);
  const std::string plain = ExiftoolPacket();
  none.UseFilePreviews(std::vector<uint8_t>(plain.begin(), plain.end()));
  EXPECT_EQ(none.FilePreviews(), "");
  EXPECT_FALSE(none.HasPacketContent());
}
