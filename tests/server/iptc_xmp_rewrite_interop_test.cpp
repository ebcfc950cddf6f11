// Files exiftool made with what a rewrite used to lose: repeated IPTC datasets, XMP language
// alternatives whose default is not the first item (or missing), an XMP wrapper without rdf:RDF,
// an rdf:RDF without the wrapper, extended XMP, and XMP values longer than IIM suggests for their
// IPTC datasets. Each goes through every road that rewrites a JPEG's metadata (WriteFile,
// OverwriteMetaData in place, OverwriteMetaDataBin): exiftool lists every tag as before but those
// the script changed, and warns of nothing new. The 32-bit build runs the same tests through its
// own JPEG class.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;

// exiftool's listing, "[Group] Tag : value" a line, sorted; without the groups that describe the
// file rather than its metadata, the Photoshop resources (the IPTC digest follows the IPTC
// written) and, for a file coded anew, the JFIF header.
std::vector<std::string> RewriteListing(const std::string& path, bool newCoding = false) {
  const auto r = vltest::Run("exiftool -a -G1 -s -u -n " + vltest::Quote(path), false);
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    const std::string group = line.substr(0, close + 1);
    if (group == "[ExifTool]" || group == "[System]" || group == "[File]" || group == "[Photoshop]" ||
        group == "[Composite]" || (newCoding && group == "[JFIF]"))
      continue;
    std::string tag = line.substr(close + 1, colon - close - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    lines.push_back(group + " " + tag + " : " + line.substr(colon + 3));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The listing with the lines of the tags given replaced (a value of "" drops the line).
std::vector<std::string> RewriteWith(std::vector<std::string> lines,
                                     const std::vector<std::pair<std::string, std::string>>& tags) {
  for (const auto& [tag, value] : tags) {
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(tag + " : ", 0) == 0; }),
                lines.end());
    if (!value.empty()) lines.push_back(tag + " : " + value);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines of the XMP groups alone.
std::vector<std::string> XmpLines(const std::vector<std::string>& lines) {
  std::vector<std::string> xmp;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(xmp), [](auto& l) { return l.rfind("[XMP", 0) == 0; });
  return xmp;
}

std::string RewriteTag(const std::vector<std::string>& lines, const std::string& tag) {
  for (const std::string& l : lines)
    if (l.rfind(tag + " : ", 0) == 0) return l.substr(tag.size() + 3);
  return {};
}

// A road that rewrites a file's metadata; `change` is the script's, run once the metadata is read.
struct RewriteRoad {
  const char* name;
  bool newCoding;
  std::string (*write)(vltest::ManageFixture& t, const vltest::TempDir& dir, const std::string& source,
                       const std::function<void()>& change);
};

void RewriteOk(const vltest::CallResult& r) { ASSERT_EQ(r.hr, com::S_OK) << U8(r.description); }

const RewriteRoad kRewriteRoads[] = {
    {"WriteFile", true,
     [](vltest::ManageFixture& t, const vltest::TempDir& dir, const std::string& source,
        const std::function<void()>& change) {
       RewriteOk(t.call(u"ReadFile", {Variant::String(W(source))}));
       change();
       const std::string out = dir.file("written.jpg");
       RewriteOk(t.call(u"WriteFile", {Variant::String(W(out))}));
       return out;
     }},
    {"OverwriteMetaData", false,
     [](vltest::ManageFixture& t, const vltest::TempDir& dir, const std::string& source,
        const std::function<void()>& change) {
       const std::string out = dir.file("in-place.jpg");
       vltest::WriteBytes(out, vltest::ReadBytes(source));
       RewriteOk(t.call(u"ReadMetaData", {Variant::String(W(out))}));
       change();
       RewriteOk(t.call(u"OverwriteMetaData", {Variant::String(W(out))}));
       return out;
     }},
    {"OverwriteMetaDataBin", false,
     [](vltest::ManageFixture& t, const vltest::TempDir& dir, const std::string& source,
        const std::function<void()>& change) {
       RewriteOk(t.call(u"ReadMetaData", {Variant::String(W(source))}));
       change();
       const vltest::CallResult r = t.call(u"OverwriteMetaDataBin", {Variant::Bytes(vltest::ReadBytes(source))});
       RewriteOk(r);
       const std::string out = dir.file("bin.jpg");
       vltest::WriteBytes(out, vltest::ArrayBytes(r.value));
       return out;
     }},
};

class InteropIptcXmpRewrite : public vltest::ManageFixture {
 protected:
  // Every road with a new object: what exiftool lists afterwards is what it listed before with the
  // tags given changed (and those of `ours`, whose values the writer chooses, added), and it warns
  // of nothing it did not warn of before.
  void ExpectEveryRoad(const std::string& source, const std::function<void()>& change,
                       const std::vector<std::pair<std::string, std::string>>& changed,
                       const std::vector<std::string>& ours = {}) {
    const std::set<std::string> warningsBefore = metatest::ValidationWarnings(source);
    for (const RewriteRoad& road : kRewriteRoads) {
      SCOPED_TRACE(road.name);
      SetUp();
      const std::string out = road.write(*this, dir_, source, change);
      std::vector<std::pair<std::string, std::string>> expected = changed;
      const std::vector<std::string> after = RewriteListing(out, road.newCoding);
      for (const std::string& tag : ours) {
        EXPECT_NE(RewriteTag(after, tag), "") << tag;
        expected.emplace_back(tag, RewriteTag(after, tag));
      }
      EXPECT_EQ(after, RewriteWith(RewriteListing(source, road.newCoding), expected));
      std::set<std::string> added;
      const std::set<std::string> warnings = metatest::ValidationWarnings(out);
      std::set_difference(warnings.begin(), warnings.end(), warningsBefore.begin(), warningsBefore.end(),
                          std::inserter(added, added.end()));
      EXPECT_TRUE(added.empty()) << *added.begin();
    }
  }
  std::string Made(const std::string& name, const std::string& exiftoolArgs) {
    return metatest::ToolMadeJpeg(dir_, name, exiftoolArgs);
  }
  // A JPEG whose XMP segment is the packet given, as exiftool puts a packet file into one.
  std::string WithPacket(const std::string& name, const std::string& packet) {
    const std::string file = dir_.file(name + ".xmp");
    vltest::WriteBytes(file, vltest::BytesOf(packet));
    return Made(name, "-xmp<=" + file + "\n");
  }
  std::u16string Text(const std::u16string& member) {
    const vltest::CallResult r = get(member);
    EXPECT_EQ(r.hr, com::S_OK) << U8(r.description);
    return vltest::Text(r.value);
  }
  vltest::TempDir dir_;
};

const char kRepeatedDatasets[] =
    "-IPTC:By-line=Alice\n-IPTC:By-line=Bob\n"
    "-IPTC:By-lineTitle=Editor\n-IPTC:By-lineTitle=Photographer\n"
    "-IPTC:Writer-Editor=Wa\n-IPTC:Writer-Editor=Wb\n"
    "-IPTC:ReferenceService=SvcA\n-IPTC:ReferenceDate=2020:01:02\n-IPTC:ReferenceNumber=00000001\n"
    "-IPTC:ReferenceService=SvcB\n-IPTC:ReferenceDate=2021:03:04\n-IPTC:ReferenceNumber=00000002\n"
    "-IPTC:Contact=C1\n-IPTC:Contact=C2\n"
    "-IPTC:Caption-Abstract=Old\n"
    "-XMP-dc:Creator=Alice\n-XMP-dc:Creator=Bob\n-XMP-dc:Description=Old\n";

TEST_F(InteropIptcXmpRewrite, RepeatedDatasetsKeepEveryRepeat) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  const std::string source = Made("repeats.jpg", kRepeatedDatasets);
  const std::vector<std::string> before = RewriteListing(source);
  ASSERT_EQ(RewriteTag(before, "[IPTC] By-line"), "Alice, Bob");
  ASSERT_EQ(RewriteTag(before, "[IPTC] ReferenceNumber"), "00000001, 00000002");

  // The members give what the record holds: the first By-line, the last reference.
  RewriteOk(call(u"ReadMetaData", {Variant::String(W(source))}));
  EXPECT_EQ(Text(u"FFO_Byline"), u"Alice");
  EXPECT_EQ(Text(u"FFO_BylineTitle"), u"Editor");
  EXPECT_EQ(Text(u"FFO_CaptionWriter"), u"Wa");
  EXPECT_EQ(Text(u"FFO_ReferenceService"), u"SvcB");
  EXPECT_EQ(Text(u"FFO_ReferenceNumber"), u"00000002");

  // Nothing changed, then a caption: every repeat stays.
  ExpectEveryRoad(source, [] {}, {});
  ExpectEveryRoad(source, [this] { put(u"FFO_Caption", Variant::String(u"Hello")); },
                  {{"[IPTC] Caption-Abstract", "Hello"}, {"[XMP-dc] Description", "Hello"}});
  // Another author replaces every By-line and every XMP creator.
  ExpectEveryRoad(source, [this] { put(u"FFO_Byline", Variant::String(u"Carol")); },
                  {{"[IPTC] By-line", "Carol"}, {"[XMP-dc] Creator", "Carol"}});
}

TEST_F(InteropIptcXmpRewrite, LanguageAlternativesKeepTheirOtherLanguages) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  // exiftool writes x-default first, and no x-default where none is given.
  const std::string made = Made("languages.jpg",
                                "-XMP-dc:Description-x-default=Old\n-XMP-dc:Description-de=Alt\n"
                                "-XMP-dc:Title-fr=Titre\n-XMP-dc:Rights-de=Rechte\n"
                                "-XMP-xmpRights:UsageTerms-de=Nutzung\n-XMP-iptcExt:Event-de=Fest\n");
  // Other software puts the languages in other orders: German before the default.
  const std::string germanFirst = WithPacket(
      "german-first.jpg",
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other Tool 1.0'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
      "  <dc:description><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li><rdf:li xml:lang='x-default'>Old</rdf:li>"
      "</rdf:Alt></dc:description>\n"
      "  <dc:title><rdf:Alt><rdf:li xml:lang='de'>Titel</rdf:li><rdf:li xml:lang='x-default'>Title</rdf:li>"
      "</rdf:Alt></dc:title>\n"
      " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");

  // The record reads the default language where there is one, else the first.
  RewriteOk(call(u"ReadMetaData", {Variant::String(W(germanFirst))}));
  EXPECT_EQ(Text(u"FFO_Caption"), u"Old");
  EXPECT_EQ(Text(u"FFO_ObjectName"), u"Title");
  RewriteOk(call(u"ReadMetaData", {Variant::String(W(made))}));
  EXPECT_EQ(Text(u"FFO_ObjectName"), u"Titre");
  EXPECT_EQ(Text(u"FFO_CopyrightNotice"), u"Rechte");

  // The members write the default language, added where there was none; the other languages
  // stay. (The IPTC fields the members set are new datasets.)
  ExpectEveryRoad(made,
                  [this] {
                    put(u"FFO_Caption", Variant::String(u"New caption"));
                    put(u"FFO_ObjectName", Variant::String(u"New title"));
                    put(u"FFO_CopyrightNotice", Variant::String(u"(c) V"));
                    put(u"FFO_RightsUsageTerms", Variant::String(u"Terms"));
                  },
                  {{"[XMP-dc] Description", "New caption"},
                   {"[XMP-dc] Title", "New title"},
                   {"[XMP-dc] Rights", "(c) V"},
                   {"[XMP-xmpRights] UsageTerms", "Terms"},
                   {"[IPTC] Caption-Abstract", "New caption"},
                   {"[IPTC] ObjectName", "New title"},
                   {"[IPTC] CopyrightNotice", "(c) V"},
                   {"[IPTC] ApplicationRecordVersion", "2"}});
  ExpectEveryRoad(germanFirst,
                  [this] {
                    put(u"FFO_Caption", Variant::String(u"New caption"));
                    put(u"FFO_Title", Variant::String(u"New title"));
                  },
                  {{"[XMP-dc] Description", "New caption"},
                   {"[XMP-dc] Title", "New title"},
                   {"[IPTC] Caption-Abstract", "New caption"},
                   {"[IPTC] ObjectName", "New title"},
                   {"[IPTC] ApplicationRecordVersion", "2"}});
}

TEST_F(InteropIptcXmpRewrite, AWrapperWithoutRdfGetsAWellFormedPacket) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  const std::string head = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";
  for (const std::string& meta : {std::string("<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other Tool 1.0'/>"),
                                  std::string("<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other Tool 1.0'>\n"
                                              "</x:xmpmeta>")}) {
    SCOPED_TRACE(meta);
    const std::string source = WithPacket("wrapper.jpg", head + meta + "\n<?xpacket end='w'?>");
    ASSERT_EQ(RewriteTag(RewriteListing(source), "[XMP-x] XMPToolkit"), "Other Tool 1.0");
    // The wrapper held no description whose subject ours could share: it names its own.
    ExpectEveryRoad(source, [this] { put(u"FFO_City", Variant::String(u"Oslo")); },
                    {{"[XMP-photoshop] City", "Oslo"}, {"[IPTC] City", "Oslo"}, {"[IPTC] ApplicationRecordVersion", "2"}},
                    {"[XMP-rdf] About"});
  }
}

// XMP lets rdf:RDF stand without x:xmpmeta around it: exiftool reads the nine properties of such a
// packet, and so do we; a rewrite keeps it, in place and by WriteFile, whatever the container.
TEST_F(InteropIptcXmpRewrite, APacketWithoutTheMetaElementIsReadAndKept) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  const std::string source = WithPacket(
      "bare-rdf.jpg",
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'\n"
      "  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
      "  xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'\n"
      "  photoshop:City='Bergen' photoshop:Headline='Harbour' xmp:Rating='3' crs:WhiteBalance='Custom'>\n"
      "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Quay</rdf:li></rdf:Alt></dc:title>\n"
      "  <dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Boats at dawn</rdf:li></rdf:Alt></dc:description>\n"
      "  <dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>\n"
      "  <dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>boat</rdf:li></rdf:Bag></dc:subject>\n"
      "  <photoshop:Credit>Agency</photoshop:Credit>\n"
      " </rdf:Description>\n</rdf:RDF>\n<?xpacket end='w'?>");
  const std::vector<std::string> before = RewriteListing(source);
  const std::vector<std::string> xmpBefore = XmpLines(before);
  ASSERT_EQ(xmpBefore.size(), 9u);

  RewriteOk(call(u"ReadFile", {Variant::String(W(source))}));
  const std::pair<const char16_t*, const char16_t*> read[] = {
      {u"HasXMP", u"True"},        {u"FFO_City", u"Bergen"}, {u"FFO_Headline", u"Harbour"},
      {u"FFO_ObjectName", u"Quay"}, {u"FFO_Caption", u"Boats at dawn"}, {u"FFO_Byline", u"Ann"},
      {u"FFO_Credit", u"Agency"},  {u"FFO_KeywordsCount", u"2"}, {u"FFO_Rating", u"3"},
  };
  for (const auto& [member, value] : read) EXPECT_EQ(Text(member), value) << U8(member);

  // Nothing changed: every road gives the packet back. A city: the packet keeps the rest, and the
  // IPTC block is new, with the values XMPPriority gave the record.
  ExpectEveryRoad(source, [] {}, {});
  ExpectEveryRoad(source, [this] { put(u"FFO_City", Variant::String(u"Oslo")); },
                  {{"[XMP-photoshop] City", "Oslo"},
                   {"[IPTC] City", "Oslo"},
                   {"[IPTC] Headline", "Harbour"},
                   {"[IPTC] ObjectName", "Quay"},
                   {"[IPTC] Caption-Abstract", "Boats at dawn"},
                   {"[IPTC] By-line", "Ann"},
                   {"[IPTC] Credit", "Agency"},
                   {"[IPTC] Keywords", "sea, boat"},
                   {"[IPTC] ApplicationRecordVersion", "2"}});

  // The other containers that carry XMP keep it too.
  SetUp();
  RewriteOk(call(u"ReadFile", {Variant::String(W(source))}));
  for (const char* name : {"bare.png", "bare.tif", "bare.psd"}) {
    const std::string out = dir_.file(name);
    RewriteOk(call(u"WriteFile", {Variant::String(W(out))}));
    const std::vector<std::string> after = RewriteListing(out);
    EXPECT_EQ(XmpLines(after), xmpBefore) << name;
  }
}

TEST_F(InteropIptcXmpRewrite, ExtendedXmpIsCarriedWhileWhatItHoldsIsUnchanged) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  // exiftool moves the largest properties into extended XMP when the packet passes 65,502 bytes.
  const std::string label(70000, 'l'), caption(70000, 'c');
  const std::string source = Made("extended.jpg", "-XMP-xmp:Label=" + label +
                                                      "\n-XMP-dc:Description=Old\n-XMP-dc:Creator=Ann\n");
  const std::vector<std::string> before = RewriteListing(source);
  ASSERT_EQ(RewriteTag(before, "[XMP-xmp] Label"), label);
  ASSERT_EQ(RewriteTag(before, "[XMP-xmpNote] HasExtendedXMP").size(), 32u);
  // (The IPTC block is new: it holds the caption and the creator XMPPriority gave the record.)
  ExpectEveryRoad(source, [this] { put(u"FFO_Caption", Variant::String(u"New")); },
                  {{"[XMP-dc] Description", "New"},
                   {"[IPTC] Caption-Abstract", "New"},
                   {"[IPTC] By-line", "Ann"},
                   {"[IPTC] ApplicationRecordVersion", "2"}});

  // A caption that the extension holds: the script changes it, and the extension goes with the
  // pointer to it; the packet's other properties stay.
  const std::string big = Made("extended-caption.jpg", "-XMP-dc:Description=" + caption + "\n-XMP-dc:Creator=Ann\n");
  const std::vector<std::string> bigBefore = RewriteListing(big);
  ASSERT_EQ(RewriteTag(bigBefore, "[XMP-dc] Description"), caption);
  ASSERT_EQ(RewriteTag(bigBefore, "[XMP-xmpNote] HasExtendedXMP").size(), 32u);
  ExpectEveryRoad(big, [this] { put(u"FFO_Caption", Variant::String(u"Short")); },
                  {{"[XMP-dc] Description", "Short"},
                   {"[XMP-xmpNote] HasExtendedXMP", ""},
                   {"[IPTC] Caption-Abstract", "Short"},
                   {"[IPTC] By-line", "Ann"},
                   {"[IPTC] ApplicationRecordVersion", "2"}});

  // Other containers hold no extended XMP: the pointer goes.
  SetUp();
  RewriteOk(call(u"ReadFile", {Variant::String(W(source))}));
  for (const char* name : {"out.png", "out.tif"}) {
    const std::string out = dir_.file(name);
    RewriteOk(call(u"WriteFile", {Variant::String(W(out))}));
    const std::vector<std::string> after = RewriteListing(out);
    EXPECT_EQ(RewriteTag(after, "[XMP-xmpNote] HasExtendedXMP"), "") << name;
    EXPECT_EQ(RewriteTag(after, "[XMP-dc] Creator"), "Ann") << name;
  }
}

// XMP sets no length where IIM suggests one: values copied into IPTC datasets (XMPPriority) are
// written whole, as a script's are, counted in bytes as written (a text beyond Latin-1 has the
// record written in UTF-8); the XMP packet, and the members that read the fields, keep them whole.
TEST_F(InteropIptcXmpRewrite, XmpValuesCopiedIntoIptcAreWrittenWhole) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  const std::string otr = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";  // 33 bytes, IIM suggests 32
  const std::string state = "xx\xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\x81\xC3\xB3"
                            "d\xC5\xBA \xC5\x81\xC3\xB3" "d\xC5\xBA";  // "xxŁódź Łódź Łódź Łódź", 33 bytes
  const std::string source = Made(
      "long.jpg", "-IPTC:EditStatus=E\n-XMP-photoshop:TransmissionReference=" + otr + "\n-XMP-photoshop:City=" +
                      std::string(40, 'c') + "\n-XMP-photoshop:State=" + state + "\n-XMP-photoshop:Headline=" +
                      std::string(300, 'h') + "\n-XMP-dc:Description=" + std::string(2100, 'd') +
                      "\n-XMP-dc:Creator=" + std::string(40, 'a') + "\n-XMP-dc:Subject=" + std::string(70, 'k') +
                      "\n-XMP-dc:Subject=short\n-XMP-iptcCore:CountryCode=FRAN\n-XMP-photoshop:Category=ABCD\n"
                      "-XMP-photoshop:SupplementalCategories=" +
                      std::string(40, 's') + "\n");
  const std::vector<std::string> before = RewriteListing(source);
  const std::vector<std::pair<std::string, std::string>> iptc = {
      {"[IPTC] OriginalTransmissionReference", otr},
      {"[IPTC] City", std::string(40, 'c')},
      {"[IPTC] Province-State", state},
      {"[IPTC] Headline", std::string(300, 'h')},
      {"[IPTC] Caption-Abstract", std::string(2100, 'd')},
      {"[IPTC] By-line", std::string(40, 'a')},
      {"[IPTC] Keywords", std::string(70, 'k') + ", short"},
      {"[IPTC] Country-PrimaryLocationCode", "FRAN"},
      {"[IPTC] Category", "ABCD"},
      {"[IPTC] SupplementalCategories", std::string(40, 's')},
      {"[IPTC] EditStatus", "E"},
  };
  for (const RewriteRoad& road : kRewriteRoads) {
    SCOPED_TRACE(road.name);
    SetUp();
    const std::string out = road.write(*this, dir_, source, [this, &otr, &state] {
      EXPECT_EQ(Text(u"FFO_OTR"), W(otr));
      EXPECT_EQ(Text(u"FFO_ProvinceState"), W(state));
      EXPECT_EQ(Text(u"FFO_Caption"), W(std::string(2100, 'd')));
    });
    const std::vector<std::string> after = RewriteListing(out, road.newCoding);
    for (const auto& [tag, value] : iptc) EXPECT_EQ(RewriteTag(after, tag), value) << tag;
    // The XMP packet is the one read.
    EXPECT_EQ(XmpLines(after), XmpLines(before));
  }
}

}  // namespace
}  // namespace vl::server
