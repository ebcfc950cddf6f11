// The assembly of a JPEG's metadata segments: the order each layout gives, the profile chunking,
// the carried segments, and what a record whose segment cannot be made does.
#include "metadata/jpeg/metadata_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

using namespace vl;
using jpeg::Record;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Segment(uint8_t marker, const std::string& payload) {
  const size_t length = payload.size() + 2;
  Bytes out = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// SOI, a JFIF APP0, the given segments, a one-component frame, a scan header, two bytes of data
// and EOI: enough for a rewrite, which copies everything from the scan on as it stands.
Bytes Source(const std::vector<Bytes>& segments) {
  Bytes out = {0xFF, 0xD8};
  const Bytes app0 = Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  out.insert(out.end(), app0.begin(), app0.end());
  for (const Bytes& s : segments) out.insert(out.end(), s.begin(), s.end());
  for (const Bytes& s : {Segment(0xC0, std::string("\x08\0\x08\0\x08\x01\x01\x11\0", 9)),
                         Segment(0xDA, std::string("\x01\x01\0\0\x3F\0", 6))})
    out.insert(out.end(), s.begin(), s.end());
  for (uint8_t b : {0x12, 0x34, 0xFF, 0xD9}) out.push_back(b);
  return out;
}

// The markers up to the scan, each with the first letters of its payload where one tells the
// segments apart ("E1:Exif", "E1:http", "E2:ICC_PROFILE 1/2").
std::string Layout(const Bytes& b) {
  std::string out;
  size_t pos = 2;
  out = "D8";
  while (pos + 4 <= b.size() && b[pos] == 0xFF && b[pos + 1] != 0xDA) {
    const uint8_t marker = b[pos + 1];
    const size_t length = size_t(b[pos + 2]) << 8 | b[pos + 3];
    char name[8];
    std::snprintf(name, sizeof name, " %02X", marker);
    out += name;
    const char* p = reinterpret_cast<const char*>(&b[pos + 4]);
    if (marker == 0xE1) out += std::string(":") + std::string(p, 4);
    if (marker == 0xE2 && std::memcmp(p, "ICC_PROFILE", 11) == 0)
      out += ":" + std::to_string(b[pos + 16]) + "/" + std::to_string(b[pos + 17]);
    if (marker == 0xFE) out += ":" + std::string(p, length - 2);
    pos += 2 + length;
  }
  return out + " DA";
}

// A profile of the given size for a one-component (grey) image, as the frame above codes.
void SetGreyProfile(TICCProfile& profile, size_t size) {
  Bytes p(size, 0);
  const std::string space = "GRAY", signature = "acsp";
  std::copy(space.begin(), space.end(), p.begin() + 16);
  std::copy(signature.begin(), signature.end(), p.begin() + 36);
  profile.CopyFrom(TMemoryStream(p));
}

struct Records {
  TFileInfo fileInfo;
  TExif exif;
  TEXIFThumbnail thumbnail;
  bool hasThumbnail = false;
  TXMP xmp;
  TICCProfile profile;
  Records() {
    SetGreyProfile(profile, 65519);
    fileInfo.HasFileInfo = true;
    fileInfo.Headline = u"headline";
    exif.SetValue(u"Artist", u"artist");
    xmp.IPTCTitle = u"title";
  }
  jpeg::WrittenRecords Given() {
    return {.fileInfo = fileInfo, .exif = exif, .thumbnail = thumbnail, .hasThumbnail = hasThumbnail, .xmp = &xmp,
            .profile = &profile};
  }
};

const jpeg::MetadataLayout kInFront{{Record::IPTC, Record::ICC, Record::XMP, Record::Exif},
                                    jpeg::MetadataLayout::Placement::InFront,
                                    jpeg::ICCChunking::CountPlusOne};

}  // namespace

TEST(JpegMetadataAssembly, EachLayoutGivesItsOrderAndChunking) {
  const Bytes old = Segment(0xE2, std::string("ICC_PROFILE\0\1\1old", 17));
  const Bytes source = Source({old, Segment(0xE1, "Exif\0\0old"), Segment(0xFE, "note"), Segment(0xED, "Photoshop")});
  struct Case {
    const char* what;
    jpeg::MetadataLayout layout;
    size_t profileSize;
    const char* expected;
  };
  // A profile of exactly one chunk's data: one chunk when the count is rounded up, two (the second
  // empty) when it is size div 65,519 + 1.
  for (const Case& c : {Case{"appended", jpeg::kAppendedLayout, 65519, "D8 E0 ED E1:Exif E1:http E2:1/1 FE:note C0 DA"},
                        Case{"appended, two chunks", jpeg::kAppendedLayout, 65520,
                             "D8 E0 ED E1:Exif E1:http E2:1/2 E2:2/2 FE:note C0 DA"},
                        Case{"in front", kInFront, 65519, "D8 E0 E1:Exif E1:http E2:1/2 E2:2/2 ED FE:note C0 DA"}}) {
    Records r;
    SetGreyProfile(r.profile, c.profileSize);
    jpeg::WrittenRecords given = r.Given();
    const jpeg::MetadataRewrite out = jpeg::AssembleMetadata(source, given, c.layout);
    ASSERT_EQ(out.plan.failure, jpeg::RewritePlan::Failure::None) << c.what;
    EXPECT_EQ(Layout(out.bytes), c.expected) << c.what;
    // From the frame on, the source's bytes.
    EXPECT_TRUE(std::equal(source.end() - 27, source.end(), out.bytes.end() - 27)) << c.what;
  }
}

TEST(JpegMetadataAssembly, WithoutAProfileTheSourcesChunksStayAndCarriedSegmentsReplaceTheSources) {
  const Bytes source = Source({Segment(0xE2, std::string("ICC_PROFILE\0\1\1old", 17)), Segment(0xFE, "old note")});
  Records r;
  jpeg::WrittenRecords given = r.Given();
  given.profile = nullptr;
  given.xmp = nullptr;  // KeepXMP off: no packet, whatever the record holds
  const jpeg::CarriedSegments carried = Segment(0xFE, "new note");
  given.carried = &carried;
  const jpeg::MetadataRewrite out = jpeg::AssembleMetadata(source, given, jpeg::kAppendedLayout);
  EXPECT_EQ(Layout(out.bytes), "D8 E0 ED E1:Exif FE:new note E2:1/1 C0 DA");
}

TEST(JpegMetadataAssembly, ARecordThatCannotBeMadeIsLeftOutOrFailsTheWhole) {
  const Bytes source = Source({});
  Records r;
  r.xmp.IPTCDescription = WideString(70000, u'x');  // no packet of it fits one segment
  std::vector<Record> failed;
  jpeg::WrittenRecords given = r.Given();
  given.onFailure = [&](Record record) { failed.push_back(record); };
  // Told, and left out: the other segments are written.
  EXPECT_EQ(Layout(jpeg::AssembleMetadata(source, given, jpeg::kAppendedLayout).bytes), "D8 E0 ED E1:Exif E2:1/1 C0 DA");
  EXPECT_EQ(failed, std::vector<Record>{Record::XMP});
  // Without a handler, the same file.
  given.onFailure = nullptr;
  EXPECT_EQ(Layout(jpeg::AssembleMetadata(source, given, jpeg::kAppendedLayout).bytes), "D8 E0 ED E1:Exif E2:1/1 C0 DA");
  // A handler that raises ends the assembly: in front, the XMP packet is made before EXIF, which is
  // then not reached.
  bool exifReached = false;
  given.makeThumbnail = [&] { exifReached = true; };
  given.onFailure = [](Record) { throw EJPEG(WideString(u"stop")); };
  EXPECT_THROW(jpeg::AssembleMetadata(source, given, kInFront), EJPEG);
  EXPECT_FALSE(exifReached);
}

TEST(JpegMetadataAssembly, DataThatEndsBeforeItsFrameMakesNothing) {
  const Bytes cut = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'};
  Records r;
  bool thumbnailMade = false;
  jpeg::WrittenRecords given = r.Given();
  given.makeThumbnail = [&] { thumbnailMade = true; };
  const jpeg::MetadataRewrite out = jpeg::AssembleMetadata(cut, given, jpeg::kAppendedLayout);
  EXPECT_NE(out.plan.failure, jpeg::RewritePlan::Failure::None);
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_FALSE(thumbnailMade);
  // A whole file runs it, right before the EXIF segment is made.
  EXPECT_FALSE(jpeg::AssembleMetadata(Source({}), given, jpeg::kAppendedLayout).bytes.empty());
  EXPECT_TRUE(thumbnailMade);
}

namespace {

// A thumbnail resource (8BIM, 0x040C, an empty name with its pad, the size) holding `data`.
std::string ThumbnailBlock(const std::string& data) {
  std::string block = std::string("8BIM\x04\x0C\0\0", 8);
  for (int shift : {24, 16, 8, 0}) block += char(uint8_t(data.size() >> shift));
  return block + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

const std::string kPhotoshopId("Photoshop 3.0\0", 14);

bool Holds(const Bytes& b, const std::string& text) {
  return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

}  // namespace

// Thumbnails are pictures of the pixels. A rewrite leaves a file its own (joined again from the
// APP13 segments they were split over) and never gives it the records', which show the file they
// were read from; a save writes the records' with the carried segments.
TEST(JpegMetadataAssembly, ARewriteKeepsTheFilesOwnThumbnailsNotTheRecords) {
  const std::string own(70000, 'o');
  const std::string block = ThumbnailBlock(own);
  const size_t half = block.size() / 2;
  const Bytes split = Source({Segment(0xED, kPhotoshopId + block.substr(0, half)), Segment(0xED, kPhotoshopId + block.substr(half))});
  const Bytes whole = Source({Segment(0xED, kPhotoshopId + ThumbnailBlock("own picture"))});
  struct Case {
    const char* name;
    Bytes source;
    bool saving;
    bool withFileInfo;
    const char* present;
    const char* absent;
  };
  const Case cases[] = {
      {"rewrite: the file's own", whole, false, true, "own picture", "read picture"},
      {"rewrite without IPTC: the file's own alone", whole, false, false, "own picture", "read picture"},
      {"rewrite of a file without one: none", Source({}), false, true, "", "read picture"},
      {"save: the records'", Source({}), true, true, "read picture", "own picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records r;
    r.fileInfo.HasFileInfo = c.withFileInfo;
    TBIMSegment thumbnail;
    thumbnail.SetId(0x040C);
    const std::string read = "read picture";
    thumbnail.Data.assign(read.begin(), read.end());
    r.fileInfo.ResourcesAfter.push_back(thumbnail);
    TBIMSegment later;
    later.SetId(0x0421);
    const std::string laterData = "later resource";
    later.Data.assign(laterData.begin(), laterData.end());
    r.fileInfo.ResourcesAfter.push_back(later);
    jpeg::WrittenRecords given = r.Given();
    const jpeg::CarriedSegments carried;
    if (c.saving) given.carried = &carried;
    const jpeg::MetadataRewrite out = jpeg::AssembleMetadata(c.source, given, jpeg::kAppendedLayout);
    ASSERT_EQ(out.plan.failure, jpeg::RewritePlan::Failure::None);
    if (*c.present) {
      // In the place of the record's thumbnail, before the resource that followed it.
      const std::string text(out.bytes.begin(), out.bytes.end());
      EXPECT_NE(text.find(c.present), std::string::npos);
      EXPECT_LT(text.find(c.present), text.find(laterData));
    }
    EXPECT_FALSE(Holds(out.bytes, c.absent));
    EXPECT_EQ(Holds(out.bytes, "headline"), c.withFileInfo);
  }
  // Split over two segments, it comes back whole, once.
  Records r;
  jpeg::WrittenRecords given = r.Given();
  // Without a thumbnail of the record's, the file's own follows the other resources.
  const Bytes out = jpeg::AssembleMetadata(split, given, jpeg::kAppendedLayout).bytes;
  std::string joined;
  for (size_t p = 2; p + 4 <= out.size() && out[p] == 0xFF && out[p + 1] != 0xDA;) {
    const size_t length = size_t(out[p + 2]) << 8 | out[p + 3];
    if (out[p + 1] == 0xED) joined += std::string(out.begin() + ptrdiff_t(p + 4 + kPhotoshopId.size()), out.begin() + ptrdiff_t(p + 2 + length));
    p += 2 + length;
  }
  EXPECT_NE(joined.find(block), std::string::npos);
  EXPECT_EQ(joined.find(own), joined.rfind(own));
}

namespace {

// An XMP packet whose description holds a thumbnail with `image` as its picture.
std::string ThumbnailPacket(const std::string& image) {
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
         "xmlns:xmpGImg='http://ns.adobe.com/xap/1.0/g/img/'><xmp:Thumbnails><rdf:Alt>"
         "<rdf:li rdf:parseType='Resource'><xmpGImg:image>" +
         image + "</xmpGImg:image></rdf:li></rdf:Alt></xmp:Thumbnails></rdf:Description></rdf:RDF></x:xmpmeta>";
}

}  // namespace

// The thumbnails of an XMP packet are pictures of the pixels too: a rewrite gives the file those
// of its own packet (or none) in place of the record's, in either library's layout; a save writes
// the record's.
TEST(JpegMetadataAssembly, ARewriteKeepsTheFilesOwnXmpThumbnailsNotTheRecords) {
  const std::string xmpId("http://ns.adobe.com/xap/1.0/\0", 29);
  const Bytes own = Source({Segment(0xE1, xmpId + ThumbnailPacket("own picture"))});
  struct Case {
    const char* name;
    Bytes source;
    bool saving;
    const char* present;
    const char* absent;
  };
  const Case cases[] = {
      {"rewrite: the file's own", own, false, "own picture", "read picture"},
      {"rewrite of a file without one: none", Source({}), false, "title", "read picture"},
      {"save: the record's", Source({}), true, "read picture", "own picture"},
  };
  for (const jpeg::MetadataLayout& layout : {jpeg::kAppendedLayout, kInFront}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Records r;
      const std::string read = ThumbnailPacket("read picture");
      ASSERT_TRUE(r.xmp.ReadXMPBytes(std::vector<uint8_t>(read.begin(), read.end())));
      r.xmp.IPTCTitle = u"title";
      jpeg::WrittenRecords given = r.Given();
      const jpeg::CarriedSegments carried;
      if (c.saving) given.carried = &carried;
      const jpeg::MetadataRewrite out = jpeg::AssembleMetadata(c.source, given, layout);
      ASSERT_EQ(out.plan.failure, jpeg::RewritePlan::Failure::None);
      EXPECT_TRUE(Holds(out.bytes, c.present));
      EXPECT_TRUE(Holds(out.bytes, "title"));
      EXPECT_FALSE(Holds(out.bytes, c.absent));
      // The record itself keeps its thumbnails for the next write.
      EXPECT_TRUE(r.xmp.HasPreviews());
    }
  }
}
