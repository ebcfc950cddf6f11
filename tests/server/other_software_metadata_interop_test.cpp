// Metadata as other software writes it, read and written back by the object and checked with
// exiftool: IPTC and Photoshop blocks in TIFF tags of any type (Pillow and exiftool write them as
// UNDEFINED, and exiftool keeps a TIFF's IPTC in its own tag beside a Photoshop block that holds
// none), an XMP thumbnail that goes when the pixels it shows change, IPTC values a script sets or
// the file's XMP gives written whole whatever IIM's lengths, IPTC texts in Windows-1252 or in
// bytes that are no UTF-8 where the record says UTF-8, binary datasets that keep their bytes when
// the record turns to UTF-8, an XMP value with a NUL character reference,
// and a grey JPEG with a grey profile written as a grey PNG with that profile by both libraries.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/metadata/iptc/record_two_kinds_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/support/testing.h"

namespace vl::server {

using com::Variant;

struct InteropOtherSoftwareMetadata : vltest::ManageFixture {
  void Ok(const std::u16string& member, std::vector<Variant> args = {}) {
    const vltest::CallResult r = call(member, std::move(args));
    ASSERT_EQ(r.hr, com::S_OK) << U8(member) << ": " << U8(r.description);
  }
  void Read(const std::string& path) { Ok(u"ReadFile", {Variant::String(W(path))}); }
  void Write(const std::string& path) { Ok(u"WriteFile", {Variant::String(W(path))}); }
  std::u16string Text(const char16_t* member) { return vltest::Text(get(member).value); }
};

namespace {

void RunTool(const std::string& command) {
  const auto r = vltest::Run(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// One tag as exiftool gives it (-n), empty when the file has none.
std::string ToolTag(const std::string& tag, const std::string& path) {
  std::string value = vltest::Run("exiftool -s3 -n -" + tag + " " + vltest::Quote(path), false).output;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

// A JPEG titled "Harbour" with an 8 x 8 XMP thumbnail, both written by exiftool.
std::string ThumbnailedJpeg(const vltest::TempDir& dir) {
  const std::string thumbnail = dir.file("thumb.jpg");
  RunTool("convert -size 8x8 xc:red " + vltest::Quote(thumbnail));
  return metatest::ToolMadeJpeg(dir, "thumbnailed.jpg",
                                "-XMP-dc:Title=Harbour\n-XMP-xmp:ThumbnailFormat=JPEG\n-XMP-xmp:ThumbnailWidth=8\n"
                                "-XMP-xmp:ThumbnailHeight=8\n-XMP-xmp:ThumbnailImage<=" + thumbnail + "\n");
}

}  // namespace

// Pillow stores a TIFF's IPTC block as UNDEFINED, exiftool a TIFF's Photoshop block: both are read
// and written back, as exiftool reads them.
TEST_F(InteropOtherSoftwareMetadata, TiffBlocksOfAnyTypeAreRead) {
  for (const char* tool : {"exiftool", "convert", "tiffdump", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string pillow = dir.file("pillow.tif");
  RunTool("/usr/bin/python3 -c \"import sys\nfrom PIL import Image, TiffImagePlugin\n"
          "ifd = TiffImagePlugin.ImageFileDirectory_v2()\n"
          "ifd[33723] = bytes([0x1c, 2, 0x78, 0, 15]) + b'A witty caption'\n"
          "Image.new('RGB', (8, 8), 'red').save(sys.argv[1], tiffinfo=ifd)\" " +
          vltest::Quote(pillow));
  const std::string flagged = metatest::ToolMadeFile(dir, "flagged.tif", "-size 8x8 xc:red", "-Photoshop:CopyrightFlag=True\n");
  // What the tools made: the blocks as UNDEFINED, read by exiftool.
  EXPECT_NE(vltest::Run("tiffdump " + vltest::Quote(pillow)).output.find("33723 (0x83bb) UNDEFINED"), std::string::npos);
  EXPECT_NE(vltest::Run("tiffdump " + vltest::Quote(flagged)).output.find("34377 (0x8649) UNDEFINED"), std::string::npos);
  ASSERT_EQ(ToolTag("IPTC:Caption-Abstract", pillow), "A witty caption");
  ASSERT_EQ(ToolTag("Photoshop:CopyrightFlag", flagged), "1");

  Read(pillow);
  EXPECT_EQ(Text(u"FFO_Caption"), u"A witty caption");
  EXPECT_EQ(Text(u"HasFileInfo"), u"True");
  for (const char* ext : {"tif", "jpg", "psd"}) {
    const std::string out = dir.file(std::string("caption.") + ext);
    Write(out);
    EXPECT_EQ(ToolTag("IPTC:Caption-Abstract", out), "A witty caption") << ext;
  }
  Read(flagged);
  EXPECT_EQ(Text(u"FFO_CopyrightFlag"), u"True");
  for (const char* ext : {"tif", "jpg", "psd"}) {
    const std::string out = dir.file(std::string("flag.") + ext);
    Write(out);
    EXPECT_EQ(ToolTag("Photoshop:CopyrightFlag", out), "1") << ext;
  }
}

// exiftool writes a TIFF's IPTC into tag 33723 and its other Photoshop resources (a copyright
// flag) into a block of tag 34377 that holds no IPTC: the page's IPTC is the tag's, beside the
// block's flag, read by ReadFile and ReadMetaData and written back by every road, as exiftool reads
// them.
TEST_F(InteropOtherSoftwareMetadata, TiffIptcBesideAPhotoshopBlockIsRead) {
  for (const char* tool : {"exiftool", "convert", "tiffdump"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string source = metatest::ToolMadeFile(
      dir, "flagged.tif", "-size 8x8 xc:red",
      "-IPTC:By-line=Ann One\n-Photoshop:CopyrightFlag=True\n-IPTC:Caption-Abstract=A harbour at dawn\n"
      "-IPTC:Keywords=harbour\n-IPTC:Keywords=dawn\n");
  // What exiftool made: both tags, the flag alone in the block.
  const std::string dump = vltest::Run("tiffdump " + vltest::Quote(source)).output;
  ASSERT_NE(dump.find("33723 (0x83bb)"), std::string::npos) << dump;
  ASSERT_NE(dump.find("34377 (0x8649) UNDEFINED (7) 14<0x38 0x42 0x49 0x4d 0x4 0xa "), std::string::npos) << dump;
  ASSERT_EQ(ToolTag("IPTC:By-line", source), "Ann One");

  const auto expectRecord = [&](const char* road) {
    EXPECT_EQ(Text(u"FFO_Byline"), u"Ann One") << road;
    EXPECT_EQ(Text(u"FFO_Caption"), u"A harbour at dawn") << road;
    EXPECT_EQ(Text(u"FFO_KeywordsCount"), u"2") << road;
    EXPECT_EQ(Text(u"FFO_CopyrightFlag"), u"True") << road;
  };
  put(u"XMPPriority", Variant::Bool(false));
  Ok(u"ReadMetaData", {Variant::String(W(source))});
  expectRecord("ReadMetaData");
  Read(source);
  expectRecord("ReadFile");
  for (const char* ext : {"tif", "jpg", "psd"}) {
    const std::string out = dir.file(std::string("rewritten.") + ext);
    Write(out);
    EXPECT_EQ(ToolTag("IPTC:By-line", out), "Ann One") << ext;
    EXPECT_EQ(ToolTag("IPTC:Caption-Abstract", out), "A harbour at dawn") << ext;
    EXPECT_EQ(vltest::Run("exiftool -s3 -sep '|' -IPTC:Keywords " + vltest::Quote(out), false).output, "harbour|dawn\n")
        << ext;
    EXPECT_EQ(ToolTag("Photoshop:CopyrightFlag", out), "1") << ext;
  }
}

// An XMP thumbnail (exiftool writes one) is a picture of the pixels: written again while the image
// is the one read, gone after a crop, in every format that carries XMP; the rest of the packet
// stays.
TEST_F(InteropOtherSoftwareMetadata, AnXmpThumbnailGoesWithThePixelsItShows) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string source = ThumbnailedJpeg(dir);
  ASSERT_EQ(ToolTag("XMP-xmp:ThumbnailWidth", source), "8");
  struct Road {
    const char* name;
    bool crop;
    const char* width;  // the thumbnail's width in the file written; empty: none
  };
  for (const Road& road : {Road{"unchanged", false, "8"}, Road{"cropped", true, ""}}) {
    SetUp();
    Read(source);
    if (road.crop) Ok(u"Crop", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(20), Variant::Int32(20)});
    for (const char* ext : {"jpg", "png", "tif", "psd"}) {
      const std::string out = dir.file(std::string(road.name) + "." + ext);
      Write(out);
      EXPECT_EQ(ToolTag("XMP-xmp:ThumbnailWidth", out), road.width) << road.name << " " << ext;
      EXPECT_EQ(ToolTag("XMP-dc:Title", out), "Harbour") << road.name << " " << ext;
    }
  }
}

// Members that only read the image leave the thumbnail true, and so does writing a pixel's own
// colour; an alpha channel that makes every pixel clear changes what a PNG shows, though no colour
// changed, and the thumbnail goes with it.
TEST_F(InteropOtherSoftwareMetadata, AnXmpThumbnailStaysThroughReadsAndGoesWithTheAlpha) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string source = ThumbnailedJpeg(dir);
  const auto xy = [](int v) { return Variant::Int32(v); };
  struct Road {
    const char* name;
    std::function<void()> run;
    const char* width;  // the thumbnail's width in the PNG written; empty: none
  };
  const Road roads[] = {
      {"reads",
       [&] {
         ASSERT_EQ(get(u"Pixel", {xy(3), xy(2)}).hr, com::S_OK);
         ASSERT_EQ(get(u"PixelArray", {xy(1)}).hr, com::S_OK);
         ASSERT_EQ(get(u"TextWidth", {Variant::String(u"Harbour")}).hr, com::S_OK);
         Ok(u"FindUnusedColor");
       },
       "8"},
      {"own colour",
       [&] {
         const std::u16string colour = vltest::Text(get(u"Pixel", {xy(3), xy(2)}).value);
         ASSERT_EQ(vltest::Put(object.get(), u"Pixel", Variant::String(colour), {xy(3), xy(2)}).hr, com::S_OK);
       },
       "8"},
      {"alpha", [&] { Ok(u"NewAlpha", {Variant::Int32(0)}); }, ""},
  };
  for (const Road& road : roads) {
    SetUp();
    Read(source);
    road.run();
    const std::string out = dir.file(std::string(road.name) + ".png");
    Write(out);
    EXPECT_EQ(ToolTag("XMP-xmp:ThumbnailWidth", out), road.width) << road.name;
  }
}

// IIM sets the most bytes a dataset holds (By-line 32, a caption 2,000, a category 3, a keyword
// 64), but a value a script sets is written whole, with its 2-byte length: read back by exiftool
// and by the object (KeepXMP False, so that only the IPTC block holds them) in every format that
// carries IPTC, with the Greek letter's UTF-8 and a category whose one character takes 4 bytes.
TEST_F(InteropOtherSoftwareMetadata, ScriptValuesAreWrittenWhole) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string source = metatest::ToolMadeJpeg(dir, "plain.jpg", "");
  const std::u16string byline = std::u16string(41, u'a') + u"\u03A9bcd";  // 46 characters
  const std::u16string caption(2100, u'c');
  const std::u16string category = u"\U0001F600";
  const std::u16string keyword(70, u'k');
  for (const char* ext : {"jpg", "tif", "psd"}) {
    SetUp();
    put(u"KeepXMP", Variant::Bool(false));
    Read(source);
    put(u"FFO_Byline", Variant::String(byline));
    put(u"FFO_Caption", Variant::String(caption));
    put(u"FFO_Category", Variant::String(category));
    Ok(u"FFO_KeywordsAdd", {Variant::String(keyword)});
    const std::string out = dir.file(std::string("whole.") + ext);
    Write(out);
    EXPECT_EQ(ToolTag("IPTC:By-line", out), U8(byline)) << ext;
    EXPECT_EQ(ToolTag("IPTC:Caption-Abstract", out), U8(caption)) << ext;
    EXPECT_EQ(ToolTag("IPTC:Category", out), U8(category)) << ext;
    EXPECT_EQ(ToolTag("IPTC:Keywords", out), U8(keyword)) << ext;
    EXPECT_EQ(ToolTag("XMP:all", out), "") << ext;
    SetUp();
    Read(out);
    EXPECT_EQ(Text(u"FFO_Byline"), byline) << ext;
    EXPECT_EQ(Text(u"FFO_Caption"), caption) << ext;
    EXPECT_EQ(Text(u"FFO_Category"), category) << ext;
    EXPECT_EQ(vltest::Text(get(u"FFO_Keywords", {Variant::Int32(0)}).value), keyword) << ext;
  }
}

// Values that XMPPriority copies from a file's XMP over its IPTC fields are written whole, as a
// script's are: a 46-character dc:creator over the IPTC By-line "Short", a caption of 2,100
// characters, a headline of 300, a keyword of 70, a category of six letters or of one emoji, a
// country code of four letters. With KeepXMP False the IPTC block is all the file keeps of them.
// Files exiftool made in JPEG, TIFF and PSD, each written as JPEG, TIFF and PSD, read back by
// exiftool and by ReadFile.
TEST_F(InteropOtherSoftwareMetadata, XmpValuesAreWrittenWhole) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string byline = "By " + std::string(43, 'b');  // 46 characters
  const std::string caption(2100, 'c'), headline(300, 'h'), keyword(70, 'k');
  struct Values {
    const char* name;
    std::string category;
  } const sets[] = {{"latin", "Sports"}, {"emoji", "\xF0\x9F\x98\x80"}};
  for (const Values& set : sets) {
    const std::string tags = "-IPTC:By-line=Short\n-XMP-dc:Creator=" + byline + "\n-XMP-dc:Description=" + caption +
                             "\n-XMP-photoshop:Headline=" + headline + "\n-XMP-dc:Subject=" + keyword +
                             "\n-XMP-photoshop:Category=" + set.category + "\n-XMP-iptcCore:CountryCode=DEUX\n";
    for (const char* from : {"jpg", "tif", "psd"}) {
      const std::string source = metatest::ToolMadeFile(dir, std::string(set.name) + "." + from,
                                                        "-size 24x16 gradient:navy-orange -depth 8", tags);
      ASSERT_EQ(ToolTag("IPTC:By-line", source), "Short") << from;
      for (const char* to : {"jpg", "tif", "psd"}) {
        SCOPED_TRACE(std::string(set.name) + " " + from + " to " + to);
        SetUp();
        put(u"KeepXMP", Variant::Bool(false));
        Read(source);
        EXPECT_EQ(Text(u"FFO_Byline"), W(byline));
        const std::string out = dir.file(std::string("whole-") + set.name + "-" + from + "." + to);
        Write(out);
        const std::map<std::string, std::string> written = metatest::ExiftoolTags(out);
        const std::map<std::string, std::string> expected = {
            {"[IPTC] By-line", byline},       {"[IPTC] Caption-Abstract", caption},
            {"[IPTC] Headline", headline},    {"[IPTC] Keywords", keyword},
            {"[IPTC] Category", set.category}, {"[IPTC] Country-PrimaryLocationCode", "DEUX"}};
        for (const auto& [tag, value] : expected) {
          const auto it = written.find(tag);
          EXPECT_TRUE(it != written.end() && it->second == value) << tag;
        }
        EXPECT_EQ(ToolTag("XMP:all", out), "");
        SetUp();
        Read(out);
        EXPECT_EQ(Text(u"FFO_Byline"), W(byline));
        EXPECT_EQ(Text(u"FFO_Caption"), W(caption));
        EXPECT_EQ(Text(u"FFO_Headline"), W(headline));
        EXPECT_EQ(vltest::Text(get(u"FFO_Keywords", {Variant::Int32(0)}).value), W(keyword));
        EXPECT_EQ(Text(u"FFO_Category"), W(set.category));
        EXPECT_EQ(Text(u"FFO_CountryCode"), u"DEUX");
      }
    }
  }
}

namespace {

// One IIM dataset, its bytes as given.
jpegtest::Bytes CodingDataset(uint8_t record, uint8_t number, const std::string& bytes) {
  jpegtest::Bytes d = {0x1C, record, number, uint8_t(bytes.size() >> 8), uint8_t(bytes.size())};
  d.insert(d.end(), bytes.begin(), bytes.end());
  return d;
}

// A JPEG made by ImageMagick with the segments given put after its start marker: the IPTC
// datasets given in an APP13 segment, and an XMP packet when one is given.
std::string CodingJpeg(const vltest::TempDir& dir, const std::string& name, const std::vector<jpegtest::Bytes>& datasets,
                       const std::string& xmpPacket = "") {
  jpegtest::Bytes iptc;
  for (const jpegtest::Bytes& d : datasets) iptc.insert(iptc.end(), d.begin(), d.end());
  jpegtest::Bytes jpeg = vltest::ReadBytes(metatest::ToolMadeJpeg(dir, name + ".base.jpg", ""));
  std::vector<jpegtest::Bytes> segments = {jpegtest::PhotoshopSegment({vltest::Resource(0x0404, "", iptc)})};
  if (!xmpPacket.empty()) segments.push_back(jpegtest::XmpSegment(xmpPacket));
  for (auto s = segments.rbegin(); s != segments.rend(); ++s) jpeg.insert(jpeg.begin() + 2, s->begin(), s->end());
  const std::string path = dir.file(name);
  vltest::WriteBytes(path, jpeg);
  return path;
}

// The coded character set (1:90) as exiftool names it: "UTF8", or empty when there is none.
std::string CharacterSetOf(const std::string& path) {
  std::string value = vltest::Run("exiftool -s3 -IPTC:CodedCharacterSet " + vltest::Quote(path), false).output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// The bytes of an IPTC dataset as they stand in the file, untranslated: exiftool told that texts
// without a character set of their own are UTF-8, which it then passes on as they are.
std::string RawDataset(const std::string& tag, const std::string& path) {
  return vltest::Run("exiftool -charset iptc=UTF8 -b -IPTC:" + tag + " " + vltest::Quote(path), false).output;
}

// The bytes of the datasets given ("2:120") as Pillow's IptcImagePlugin reads them from a JPEG (the
// first one where it repeats; empty when there is none). Pillow's reader takes the zeros that pad
// a TIFF's IPTC to whole LONGs for a dataset, and fails there.
std::vector<std::string> PillowDatasets(const std::string& path, const std::vector<std::string>& datasets) {
  std::string args;
  for (const std::string& d : datasets) args += " " + d;
  const auto r = vltest::Run(
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image, IptcImagePlugin\n"
      "info = IptcImagePlugin.getiptcinfo(Image.open(sys.argv[1])) or {}\n"
      "for d in sys.argv[2:]:\n"
      "    v = info.get(tuple(int(n) for n in d.split(':')), b'')\n"
      "    print((v[0] if isinstance(v, list) else v).hex())\" " +
          vltest::Quote(path) + args,
      false);
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    std::string bytes;
    for (size_t i = 0; i + 1 < line.size(); i += 2) bytes += char(std::stoi(line.substr(i, 2), nullptr, 16));
    lines.push_back(bytes);
  }
  return lines;
}

}  // namespace

// Desktop tools long wrote IPTC without a character set (no 1:90) in Windows-1252: 0x80 is the euro
// sign, 0x92 a right quotation mark, 0x96 an en dash, as exiftool shows them. The object reads them
// so; a record that stays one byte a character (unchanged, or changed by a text that fits Latin-1)
// keeps their bytes, and one that a text beyond Latin-1 turns to UTF-8 carries the same characters
// in UTF-8. Read back by exiftool, by Pillow (the bytes of the JPEG) and by ReadFile, from
// JPEG, TIFF and PSD.
TEST_F(InteropOtherSoftwareMetadata, Windows1252TextsOfARecordWithoutACharacterSet) {
  for (const char* tool : {"exiftool", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string captionBytes = "Price 5\x80, it\x92s \x96 ok";
  const std::string source = CodingJpeg(dir, "cp1252.jpg",
                                        {CodingDataset(2, 0, std::string("\x00\x04", 2)),
                                         CodingDataset(2, 120, captionBytes), CodingDataset(2, 25, "\x80uro")});
  const std::string caption = "Price 5\xE2\x82\xAC, it\xE2\x80\x99s \xE2\x80\x93 ok";  // UTF-8
  ASSERT_EQ(ToolTag("IPTC:Caption-Abstract", source), caption);
  ASSERT_EQ(RawDataset("Caption-Abstract", source), captionBytes);

  struct Road {
    const char* name;
    const char16_t* city;  // nullptr: none set
    bool utf8;
  };
  for (const Road& road : {Road{"unchanged", nullptr, false}, Road{"a city that fits one byte", u"Z\u00fcrich", false},
                           Road{"a city beyond Latin-1", u"\u0141\u00f3d\u017a", true}}) {
    for (const char* ext : {"jpg", "tif", "psd"}) {
      SCOPED_TRACE(std::string(road.name) + " " + ext);
      SetUp();
      put(u"KeepXMP", Variant::Bool(false));  // the IPTC block alone holds the texts
      Read(source);
      EXPECT_EQ(Text(u"FFO_Caption"), u"Price 5\u20ac, it\u2019s \u2013 ok");
      EXPECT_EQ(vltest::Text(get(u"FFO_Keywords", {Variant::Int32(0)}).value), u"\u20acuro");
      if (road.city) put(u"FFO_City", Variant::String(road.city));
      const std::string out = dir.file(std::string("cp1252-") + road.name + "." + ext);
      Write(out);

      EXPECT_EQ(CharacterSetOf(out), road.utf8 ? "UTF8" : "");
      EXPECT_EQ(ToolTag("IPTC:Caption-Abstract", out), caption);
      EXPECT_EQ(ToolTag("IPTC:Keywords", out), "\xE2\x82\xAC" "uro");
      EXPECT_EQ(ToolTag("IPTC:City", out), road.city ? U8(road.city) : "");
      const std::string written = road.utf8 ? caption : captionBytes;
      EXPECT_EQ(RawDataset("Caption-Abstract", out), written);
      if (std::string(ext) == "jpg") {
        EXPECT_EQ(PillowDatasets(out, {"2:120", "2:25"}),
                  (std::vector<std::string>{written, road.utf8 ? "\xE2\x82\xAC" "uro" : "\x80uro"}));
      }
      SetUp();
      Read(out);
      EXPECT_EQ(Text(u"FFO_Caption"), u"Price 5\u20ac, it\u2019s \u2013 ok");
      EXPECT_EQ(vltest::Text(get(u"FFO_Keywords", {Variant::Int32(0)}).value), u"\u20acuro");
    }
  }
}

// Where 1:90 says UTF-8, a dataset whose bytes are no UTF-8 (a text some tool wrote in another
// coding, binary data in custom field 3, dataset 2:202) is written back with the bytes it had,
// whether the script changed nothing or another dataset. Read back by exiftool, by Pillow (the JPEG)
// and by ReadFile, from JPEG, TIFF and PSD.
TEST_F(InteropOtherSoftwareMetadata, BytesThatAreNoUtf8InAUtf8RecordStay) {
  for (const char* tool : {"exiftool", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += char(b);
  const std::string instructions = "bad\xE9" "byte";
  const std::string source =
      CodingJpeg(dir, "utf8.jpg",
                 {CodingDataset(1, 90, "\x1B%G"), CodingDataset(2, 0, std::string("\x00\x04", 2)),
                  CodingDataset(2, 120, "Z\xC3\xBCrich"), CodingDataset(2, 40, instructions),
                  CodingDataset(2, 202, binary)});
  ASSERT_EQ(RawDataset("SpecialInstructions", source), instructions);
  ASSERT_EQ(RawDataset("ObjectPreviewData", source), binary);

  // Bytes that are no UTF-8 read as Windows-1252 gives them, one character a byte.
  const auto expectCodePageReading = [&] {
    EXPECT_EQ(Text(u"FFO_SpecialInstructions"), u"bad\u00e9byte");
    const std::u16string field = Text(u"FFO_CustomField3");
    ASSERT_EQ(field.size(), 256u);
    for (int b : {0x00, 0x41, 0x7F, 0xA0, 0xE9, 0xFF}) EXPECT_EQ(field[size_t(b)], char16_t(b)) << b;
    EXPECT_EQ(field.substr(0x80, 4), u"\u20ac\u0081\u201a\u0192");
    EXPECT_EQ(field.substr(0x9C, 4), u"\u0153\u009d\u017e\u0178");
  };
  for (const char16_t* caption : {u"", u"\u0141\u00f3d\u017a"}) {
    for (const char* ext : {"jpg", "tif", "psd"}) {
      SCOPED_TRACE(U8(caption) + " " + ext);
      SetUp();
      put(u"KeepXMP", Variant::Bool(false));
      Read(source);
      expectCodePageReading();
      if (*caption) put(u"FFO_Caption", Variant::String(caption));
      const std::string out = dir.file(std::string("utf8-") + (*caption ? "changed." : "unchanged.") + ext);
      Write(out);

      EXPECT_EQ(CharacterSetOf(out), "UTF8");
      EXPECT_EQ(ToolTag("IPTC:Caption-Abstract", out), *caption ? U8(caption) : "Z\xC3\xBCrich");
      EXPECT_EQ(RawDataset("SpecialInstructions", out), instructions);
      EXPECT_EQ(RawDataset("ObjectPreviewData", out), binary);
      if (std::string(ext) == "jpg") {
        EXPECT_EQ(PillowDatasets(out, {"2:40", "2:202"}), (std::vector<std::string>{instructions, binary}));
      }
      SetUp();
      Read(out);
      expectCodePageReading();
    }
  }
}

namespace {

// IIM datasets, "record:number" and the bytes, in the order they stand, walked by their lengths;
// the walk ends at the first byte that starts no dataset (the zeros that pad a TIFF's IPTC).
std::vector<std::pair<std::string, std::string>> IimDatasetsOf(std::span<const uint8_t> iim) {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t d = 0; d + 5 <= iim.size() && iim[d] == 0x1C;) {
    const size_t length = size_t(iim[d + 3]) << 8 | iim[d + 4];
    EXPECT_LT(length, 0x8000u);  // no extended dataset here
    if (d + 5 + length > iim.size()) break;
    out.push_back({std::to_string(iim[d + 1]) + ":" + std::to_string(iim[d + 2]),
                   std::string(iim.begin() + ptrdiff_t(d + 5), iim.begin() + ptrdiff_t(d + 5 + length))});
    d += 5 + length;
  }
  return out;
}

// The IIM datasets of a JPEG's IPTC-NAA resource as the file holds them, "record:number" and the
// bytes, in file order: the APP13 segments joined after their identification, the Photoshop
// resource blocks walked to 0x0404, and its datasets walked by their lengths.
std::vector<std::pair<std::string, std::string>> JpegIimDatasets(const std::string& path) {
  jpegtest::Bytes blocks;
  const std::string id = std::string("Photoshop 3.0") + '\0';
  for (const jpegtest::Marker& m : jpegtest::Markers(vltest::ReadBytes(path)))
    if (m.marker == 0xED && m.payload.size() >= id.size() && std::equal(id.begin(), id.end(), m.payload.begin()))
      blocks.insert(blocks.end(), m.payload.begin() + ptrdiff_t(id.size()), m.payload.end());
  const auto u32 = [&](size_t at) {
    return uint32_t(blocks[at]) << 24 | uint32_t(blocks[at + 1]) << 16 | uint32_t(blocks[at + 2]) << 8 | blocks[at + 3];
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t at = 0; at + 12 <= blocks.size();) {
    EXPECT_EQ(std::string(blocks.begin() + ptrdiff_t(at), blocks.begin() + ptrdiff_t(at + 4)), "8BIM") << at;
    const int resource = blocks[at + 4] << 8 | blocks[at + 5];
    const size_t name = 1 + blocks[at + 6];  // the length byte and the name, padded to even
    const size_t sizeAt = at + 6 + name + name % 2;
    if (sizeAt + 4 > blocks.size()) break;
    const size_t size = u32(sizeAt), data = sizeAt + 4;
    if (data + size > blocks.size()) break;
    if (resource == 0x0404) {
      const auto datasets = IimDatasetsOf(std::span(blocks).subspan(data, size));
      out.insert(out.end(), datasets.begin(), datasets.end());
    }
    at = data + size + size % 2;
  }
  return out;
}

}  // namespace

// A record without 1:90 whose 2:202 (the object preview data, binary) holds the bytes 0 to 255: a
// headline beyond Latin-1 turns the record to UTF-8, which recodes its texts from Windows-1252 and
// nothing else. The preview (2:200-2:202, custom fields 1 to 3 to a script), a number no one
// names and the envelope's binary file format keep every byte, as exiftool and the
// datasets of the JPEG show, from JPEG, TIFF and PSD; read back, the custom fields hold what they
// held.
TEST_F(InteropOtherSoftwareMetadata, BinaryDatasetsKeepTheirBytesWhenTheRecordTurnsUtf8) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  std::string preview;
  for (int b = 0; b < 256; ++b) preview += char(b);
  struct Dataset {
    uint8_t record, number;
    std::string read, written;  // the bytes of the file read, and of the file written
  };
  const Dataset datasets[] = {
      {1, 20, std::string("\x00\x8B", 2), std::string("\x00\x8B", 2)},
      {2, 0, std::string("\x00\x04", 2), std::string("\x00\x04", 2)},
      {2, 120, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {2, 200, std::string("\x00\x0B", 2), std::string("\x00\x0B", 2)},
      {2, 201, std::string("\x00\xFF", 2), std::string("\x00\xFF", 2)},
      {2, 202, preview, preview},
      {2, 160, "\xFF\x80\x01", "\xFF\x80\x01"},
  };
  std::vector<jpegtest::Bytes> coded;
  for (const Dataset& d : datasets) coded.push_back(CodingDataset(d.record, d.number, d.read));
  const std::string source = CodingJpeg(dir, "preview.jpg", coded);
  ASSERT_EQ(CharacterSetOf(source), "");
  ASSERT_EQ(RawDataset("ObjectPreviewData", source), preview);

  const std::u16string headline = u"Harbour \U0001F6A2";
  for (const char* ext : {"jpg", "tif", "psd"}) {
    SCOPED_TRACE(ext);
    SetUp();
    put(u"KeepXMP", Variant::Bool(false));  // the IPTC block alone holds the texts
    Read(source);
    const std::u16string field3 = Text(u"FFO_CustomField3");
    ASSERT_EQ(field3.size(), 256u);
    put(u"FFO_Headline", Variant::String(headline));
    const std::string out = dir.file(std::string("preview.") + ext);
    Write(out);

    EXPECT_EQ(CharacterSetOf(out), "UTF8");
    EXPECT_EQ(ToolTag("IPTC:Headline", out), U8(headline));
    EXPECT_EQ(ToolTag("IPTC:Caption-Abstract", out), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(vltest::Run("exiftool -b -IPTC:ObjectPreviewData " + vltest::Quote(out), false).output, preview);
    EXPECT_EQ(ToolTag("IPTC:ObjectPreviewFileFormat", out), "11");
    EXPECT_EQ(ToolTag("IPTC:ObjectPreviewFileVersion", out), "255");
    EXPECT_EQ(ToolTag("IPTC:FileFormat", out), "139");
    if (std::string(ext) == "jpg") {
      const auto written = JpegIimDatasets(out);
      const auto find = [&](const Dataset& d) {
        const std::string key = std::to_string(d.record) + ":" + std::to_string(d.number);
        for (const auto& [id, bytes] : written)
          if (id == key) return bytes;
        return std::string("(none)");
      };
      for (const Dataset& d : datasets) EXPECT_EQ(find(d), d.written) << int(d.record) << ":" << int(d.number);
      EXPECT_EQ(find({1, 90, "", ""}), "\x1B%G");
      EXPECT_EQ(find({2, 105, "", ""}), U8(headline));
    }
    SetUp();
    Read(out);
    EXPECT_EQ(Text(u"FFO_Headline"), headline);
    EXPECT_EQ(Text(u"FFO_CustomField3"), field3);
  }
}

// An XMP value holding a NUL character reference (which XML does not allow; some tools write it)
// loses the NUL alone: the caption and headline that XMPPriority copies into the IPTC record, and
// the datasets written from them, keep what follows it. Read back by exiftool, by Pillow (the JPEG)
// and by ReadFile.
TEST_F(InteropOtherSoftwareMetadata, AnXmpNulReferenceDropsTheNulAlone) {
  for (const char* tool : {"exiftool", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
      "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:Headline='head&#x0;line'>"
      "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>nul&#0;ref</rdf:li></rdf:Alt></dc:description>"
      "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  const std::string source = CodingJpeg(dir, "nul.jpg", {CodingDataset(2, 120, "old")}, packet);
  ASSERT_EQ(ToolTag("XMP-dc:Description", source), "nulref");
  for (const char* ext : {"jpg", "tif", "psd"}) {
    SCOPED_TRACE(ext);
    SetUp();
    put(u"KeepXMP", Variant::Bool(false));
    Read(source);
    EXPECT_EQ(Text(u"FFO_Caption"), u"nulref");
    EXPECT_EQ(Text(u"FFO_Headline"), u"headline");
    const std::string out = dir.file(std::string("nul.") + ext);
    Write(out);
    EXPECT_EQ(ToolTag("IPTC:Caption-Abstract", out), "nulref");
    EXPECT_EQ(ToolTag("IPTC:Headline", out), "headline");
    if (std::string(ext) == "jpg") {
      EXPECT_EQ(PillowDatasets(out, {"2:120", "2:105"}), (std::vector<std::string>{"nulref", "headline"}));
    }
    SetUp();
    Read(out);
    EXPECT_EQ(Text(u"FFO_Caption"), u"nulref");
    EXPECT_EQ(Text(u"FFO_Headline"), u"headline");
  }
}

// A grey JPEG with a grey profile (ImageMagick and exiftool make it) becomes a grey PNG with the
// profile, in the 32-bit library as in the 64-bit one.
TEST_F(InteropOtherSoftwareMetadata, AGreyJpegWithAGreyProfileIsWrittenAsAGreyPng) {
  for (const char* tool : {"exiftool", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string icc = dir.file("grey.icc");
  const std::vector<uint8_t> profile = jpegtest::IccProfile(700, "GRAY");
  vltest::WriteBytes(icc, profile);
  const std::string source = metatest::ToolMadeFile(dir, "grey.jpg", "-size 48x32 gradient:black-white -colorspace Gray",
                                                    "-ICC_Profile<=" + icc + "\n");
  ASSERT_EQ(ToolTag("File:ColorComponents", source), "1");
  put(u"KeepICCProfile", Variant::Bool(true));
  Read(source);
  const std::string out = dir.file("grey.png");
  Write(out);
  // Pillow's mode of the PNG: "L" for grey samples, "P" for a palette.
  const auto mode = vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; print(Image.open(sys.argv[1]).mode)\" " +
                                    vltest::Quote(out),
                                false);
  EXPECT_EQ(mode.output, "L\n");
  EXPECT_TRUE(vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(out), false).output == vltest::TextOf(profile));
}

namespace {

// Record 2's datasets and their kinds, then the numbers no one names.
using KindRow = iimtest::RecordTwoKind;
const std::vector<KindRow> kKindRows = [] {
  std::vector<KindRow> rows(std::begin(iimtest::kRecordTwoKinds), std::end(iimtest::kRecordTwoKinds));
  for (int n : iimtest::kRecordTwoUnnamed) rows.push_back({n, "", false});
  return rows;
}();
using iimtest::RecordTwoParsedValue;
using iimtest::RecordTwoToolDateOrTime;

// The datasets of the IPTC block exiftool finds in a file (-b -IPTC), by "record:number", the
// repeats in order.
std::map<std::string, std::vector<std::string>> KindsByNumber(const std::vector<std::pair<std::string, std::string>>& iim) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [id, bytes] : iim) out[id].push_back(bytes);
  return out;
}
std::map<std::string, std::vector<std::string>> KindsToolBlock(const std::string& path) {
  const std::string block = vltest::Run("exiftool -b -IPTC " + vltest::Quote(path), false).output;
  return KindsByNumber(IimDatasetsOf(vltest::BytesOf(block)));
}

std::string KindsId(int record, int number) { return std::to_string(record) + ":" + std::to_string(number); }

}  // namespace

// A record without 1:90 (Windows-1252, as exiftool and many cameras write it) holding every
// dataset of record 2, the texts "Zoë Müller €" in Windows-1252: a script puts a Greek headline,
// which turns the record to UTF-8, and writes it as JPEG, TIFF and PSD, into the JPEG in place
// (OverwriteMetaData) and into a side file (FFO_Save, read back by FFO_Load). Every text dataset,
// whether or not the object has a field for it (2:118 Contact, 2:4, 2:12, 2:27, 2:135, 2:154,
// 2:184 ...), comes out in UTF-8 as exiftool reads it; the binary ones, the numbers no one names
// and the envelope keep their bytes, as the datasets of each output show.
TEST_F(InteropOtherSoftwareMetadata, EveryTextDatasetOfRecordTwoIsRecodedWithTheRecord) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string latin = "Zo\xEB M\xFCller \x80", utf8 = "Zo\xC3\xAB M\xC3\xBCller \xE2\x82\xAC";
  std::string preview;
  for (int b = 0; b < 256; ++b) preview += char(b);
  const auto readBytes = [&](int number) -> std::string {
    switch (number) {
      case 0: return std::string("\x00\x04", 2);
      case 200: return std::string("\x00\x0B", 2);
      case 201: return std::string("\x00\xFF", 2);
      case 202: return preview;
      default: return RecordTwoParsedValue(number).empty() ? latin : RecordTwoParsedValue(number);
    }
  };
  std::vector<jpegtest::Bytes> coded = {CodingDataset(1, 20, std::string("\x00\x8B", 2))};
  for (const KindRow& row : kKindRows) coded.push_back(CodingDataset(2, uint8_t(row.number), readBytes(row.number)));
  coded.push_back(CodingDataset(3, 10, latin));
  const std::string source = CodingJpeg(dir, "kinds.jpg", coded);
  ASSERT_EQ(CharacterSetOf(source), "");
  ASSERT_EQ(metatest::ExiftoolTags(source)["[IPTC] Contact"], utf8);

  const std::u16string headline = u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1";
  const auto expectRecoded = [&](const std::map<std::string, std::vector<std::string>>& written,
                                 const std::string& path) {
    const auto at = [&](const std::string& id) {
      const auto found = written.find(id);
      return found == written.end() ? std::vector<std::string>() : found->second;
    };
    EXPECT_EQ(at("1:90"), std::vector<std::string>{"\x1B%G"});
    EXPECT_EQ(at("1:20"), std::vector<std::string>{std::string("\x00\x8B", 2)});
    EXPECT_EQ(at("3:10"), std::vector<std::string>{latin});
    for (const KindRow& row : kKindRows) {
      const std::string expected = row.number == 105 ? U8(headline)
                                   : row.text && RecordTwoParsedValue(row.number).empty() ? utf8
                                                                                        : readBytes(row.number);
      EXPECT_EQ(at(KindsId(2, row.number)), std::vector<std::string>{expected})
          << "2:" << row.number << (row.text ? " text" : " kept");
    }
    EXPECT_EQ(written.size(), kKindRows.size() + 3);
    if (path.empty()) return;
    EXPECT_EQ(CharacterSetOf(path), "UTF8");
    auto tags = metatest::ExiftoolTags(path);
    for (const KindRow& row : kKindRows) {
      if (row.text && *row.tag && RecordTwoParsedValue(row.number).empty() && !RecordTwoToolDateOrTime(row.number)) {
        EXPECT_EQ(tags[std::string("[IPTC] ") + row.tag], row.number == 105 ? U8(headline) : utf8) << row.tag;
      }
    }
  };
  const auto readAndEdit = [&] {
    SetUp();
    put(u"KeepXMP", Variant::Bool(false));  // the IPTC block alone holds the texts
    Read(source);
    EXPECT_EQ(Text(u"FFO_CustomField4"), u"Zo\u00eb M\u00fcller \u20ac");  // 2:203, read through the code page
    put(u"FFO_Headline", Variant::String(headline));
  };
  for (const char* ext : {"jpg", "tif", "psd"}) {
    SCOPED_TRACE(ext);
    readAndEdit();
    const std::string out = dir.file(std::string("kinds.") + ext);
    Write(out);
    expectRecoded(KindsToolBlock(out), out);
    if (std::string(ext) == "jpg") expectRecoded(KindsByNumber(JpegIimDatasets(out)), "");
  }
  {
    SCOPED_TRACE("OverwriteMetaData");
    const std::string out = dir.file("kinds-in-place.jpg");
    vltest::WriteBytes(out, vltest::ReadBytes(source));
    readAndEdit();
    Ok(u"OverwriteMetaData", {Variant::String(W(out))});
    expectRecoded(KindsToolBlock(out), out);
  }
  {
    SCOPED_TRACE("FFO_Save and FFO_Load");
    readAndEdit();
    const std::string side = dir.file("kinds.ffo");
    Ok(u"FFO_Save", {Variant::String(W(side))});
    const std::vector<uint8_t> ffo = vltest::ReadBytes(side);
    ASSERT_GT(ffo.size(), 9u);  // the header: no URL, no flag
    expectRecoded(KindsByNumber(IimDatasetsOf(std::span(ffo).subspan(9))), "");
    SetUp();
    Read(source);
    Ok(u"FFO_Load", {Variant::String(W(side))});
    const std::string out = dir.file("kinds-loaded.jpg");
    Write(out);
    expectRecoded(KindsToolBlock(out), out);
  }
}

// exiftool writes texts without 1:90 in Windows-1252: its record of datasets the object has no
// field for keeps every text through a Greek headline, as exiftool reads it back, from JPEG, TIFF
// and PSD.
TEST_F(InteropOtherSoftwareMetadata, AnExiftoolRecordKeepsItsTextsThroughAGreekHeadline) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"Contact", "Zo\xC3\xAB M\xC3\xBCller"},          {"ContentLocationName", "K\xC3\xB6ln"},
      {"AudioOutcue", "\xC3\xA0 bient\xC3\xB4t"},        {"JobID", "Auftrag \xE2\x82\xAC" "5"},
      {"DocumentNotes", "caf\xC3\xA9 \xE2\x80\x93 ok"}, {"ObjectAttributeReference", "\xC3\x89t\xC3\xA9"}};
  std::string args;
  for (const auto& [tag, value] : texts) args += "-IPTC:" + tag + "=" + value + "\n";
  const std::string source = metatest::ToolMadeJpeg(dir, "exiftool.jpg", args);
  ASSERT_EQ(CharacterSetOf(source), "");
  ASSERT_EQ(RawDataset("Contact", source), "Zo\xEB M\xFCller");
  for (const char* ext : {"jpg", "tif", "psd"}) {
    SCOPED_TRACE(ext);
    SetUp();
    put(u"KeepXMP", Variant::Bool(false));
    Read(source);
    put(u"FFO_Headline", Variant::String(u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"));
    const std::string out = dir.file(std::string("exiftool.") + ext);
    Write(out);
    EXPECT_EQ(CharacterSetOf(out), "UTF8");
    auto tags = metatest::ExiftoolTags(out);
    for (const auto& [tag, value] : texts) EXPECT_EQ(tags["[IPTC] " + tag], value) << tag;
  }
}

// Random records as other software writes them, in Windows-1252 without 1:90 or in UTF-8 with it
// (the record version first, then datasets drawn over record 2's and numbers no one names, in the
// order of their numbers), each with an emoji put into one field: every text dataset comes out in
// UTF-8 as the characters it held, as exiftool reads it, every other one with its bytes, the
// field's dataset with the new text; from JPEG, TIFF and PSD in turn.
TEST_F(InteropOtherSoftwareMetadata, RandomRecordsKeepEveryTextThroughAnEmojiEdit) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  struct Letter {
    std::string latin, utf8;  // Windows-1252 (empty: none there), UTF-8
  };
  const Letter letters[] = {{"a", "a"},         {"Z", "Z"},           {"7", "7"},           {"\xE9", "\xC3\xA9"},
                            {"\xFC", "\xC3\xBC"}, {"\xDF", "\xC3\x9F"}, {"\x80", "\xE2\x82\xAC"}, {"\x92", "\xE2\x80\x99"},
                            {"\x96", "\xE2\x80\x93"}, {"\x9C", "\xC5\x93"}, {"", "\xCE\x9A"},     {"", "\xF0\x9F\x9A\xA2"}};
  const std::pair<int, const char16_t*> edits[] = {
      {105, u"FFO_Headline"}, {120, u"FFO_Caption"}, {90, u"FFO_City"}, {80, u"FFO_Byline"}, {5, u"FFO_ObjectName"}};
  const char* const formats[] = {"jpg", "tif", "psd"};
  std::mt19937 random(8181);
  const auto below = [&](size_t n) { return size_t(random() % n); };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const bool utf8 = round % 2 == 1;
    std::vector<const KindRow*> rows;
    for (const KindRow& row : kKindRows)
      if (row.number != 0 && below(5) == 0) rows.push_back(&row);
    std::vector<jpegtest::Bytes> coded;
    std::map<std::string, std::vector<std::string>> expected;
    if (utf8) coded.push_back(CodingDataset(1, 90, "\x1B%G"));
    coded.push_back(CodingDataset(2, 0, std::string("\x00\x04", 2)));
    expected["1:90"] = {"\x1B%G"};
    expected["2:0"] = {std::string("\x00\x04", 2)};
    std::map<std::string, std::string> tool;  // what exiftool reads, by tag
    for (const KindRow* row : rows) {
      std::string bytes, written;
      if (!RecordTwoParsedValue(row->number).empty()) {
        bytes = written = RecordTwoParsedValue(row->number);
      } else if (row->text) {
        for (size_t k = 1 + below(10); k > 0; --k) {
          const Letter& l = letters[below(utf8 ? std::size(letters) : std::size(letters) - 2)];
          bytes += utf8 ? l.utf8 : l.latin;
          written += l.utf8;
        }
        if (*row->tag && !RecordTwoToolDateOrTime(row->number)) tool[row->tag] = written;
      } else {
        for (size_t k = 1 + below(12); k > 0; --k) bytes += char(below(256));
        written = bytes;
      }
      coded.push_back(CodingDataset(2, uint8_t(row->number), bytes));
      expected[KindsId(2, row->number)] = {written};
    }
    const auto& [number, member] = edits[below(std::size(edits))];
    const std::string edit = "Edit \xF0\x9F\x98\x80 " + std::to_string(round);
    expected[KindsId(2, number)] = {edit};
    for (const KindRow& row : kKindRows)
      if (row.number == number) tool[row.tag] = edit;

    const std::string source = CodingJpeg(dir, "random" + std::to_string(round) + ".jpg", coded);
    SetUp();
    put(u"KeepXMP", Variant::Bool(false));
    Read(source);
    put(member, Variant::String(W(edit)));
    const std::string out = dir.file("random" + std::to_string(round) + "." + formats[round % 3]);
    Write(out);
    EXPECT_EQ(KindsToolBlock(out), expected);
    auto tags = metatest::ExiftoolTags(out);
    for (const auto& [tag, value] : tool) EXPECT_EQ(tags["[IPTC] " + tag], value) << tag;
  }
}

}  // namespace vl::server
