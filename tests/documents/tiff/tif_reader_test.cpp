// The page reader on crafted files: header, page search, required tags, defaults, strip counts,
// strips as kept, and the metadata tags.
#include <gtest/gtest.h>

#include <functional>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "tests/documents/tiff/tiff_builder.h"

using namespace vl;
using namespace vltest;

namespace {

// A 4 x 3 page of 8-bit BlackIsZero grey in one strip, with the fields changed by `edit`.
TiffPage GreyPage(std::function<void(std::vector<TiffField>&)> edit = nullptr) {
  TiffPage p{BasicFields(4, 3, {8}, 1, 1), {TiffBytes(12, 0x40)}};
  if (edit) edit(p.fields);
  return p;
}

void Drop(std::vector<TiffField>& f, uint16_t tag) {
  f.erase(std::remove_if(f.begin(), f.end(), [&](const TiffField& x) { return x.tag == tag; }), f.end());
}
void Set(std::vector<TiffField>& f, TiffField field) {
  Drop(f, field.tag);
  f.push_back(std::move(field));
}

// The message of the failure of reading page `page`, or "" when the read succeeds.
std::u16string ReadError(const TiffBytes& file, int page = 1) {
  TTIFImage tif;
  tif.ImageNumber = page;
  try {
    tif.LoadFromBytes(file);
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

TiffBytes File(std::vector<TiffPage> pages, bool bigEndian = false) { return TiffBuilder(bigEndian).Build(pages); }

}  // namespace

TEST(TiffReader, RefusesWhatIsNoPageItCanRead) {
  struct Case {
    const char* name;
    TiffBytes file;
    int page;
    const char16_t* message;
  };
  TiffBytes ii43 = File({GreyPage()});
  ii43[2] = 43;
  TiffBytes im = File({GreyPage()});
  im[1] = 'M';
  const Case cases[] = {
      {"II and 43", ii43, 1, tiffmsg::kNotTiff},
      {"IM", im, 1, tiffmsg::kNotTiff},
      {"four bytes", {'I', 'I', 42, 0}, 1, tiffmsg::kNotTiff},
      {"page 3 of 2", File({GreyPage(), GreyPage()}), 3, tiffmsg::kPageNotFound},
      {"page past the counter", File({GreyPage()}), 70000, tiffmsg::kPageNotFound},
      {"no width", File({GreyPage([](auto& f) { Drop(f, 256); })}), 1, tiffmsg::kMissingSize},
      {"no length", File({GreyPage([](auto& f) { Drop(f, 257); })}), 1, tiffmsg::kMissingSize},
      {"width as rational", File({GreyPage([](auto& f) { Set(f, Rational(256, 4, 1)); })}), 1, tiffmsg::kImageWidth},
      {"width 0", File({GreyPage([](auto& f) { Set(f, Long(256, {0})); })}), 1, tiffmsg::kImageWidth},
      {"two lengths", File({GreyPage([](auto& f) { Set(f, Long(257, {3, 3})); })}), 1, tiffmsg::kImageLength},
      {"8 bits, no photometric", File({GreyPage([](auto& f) { Drop(f, 262); })}), 1, tiffmsg::kMissingPhotometric},
      {"no strip offsets",
       File({{BasicFields(4, 3, {8}, 1, 1) /* strips added only with their tags */, {}}}), 1,
       tiffmsg::kMissingStripOffsets},
      {"no strip byte counts",
       File({{[] {
                auto f = BasicFields(4, 3, {8}, 1, 1);
                f.push_back(Long(273, {8}));
                return f;
              }(),
              {TiffBytes(12, 1)}}}),
       1, tiffmsg::kMissingStripByteCounts},
      {"strip offsets as rational",
       File({{[] {
                auto f = BasicFields(4, 3, {8}, 1, 1);
                f.push_back(Rational(273, 8, 1));
                f.push_back(Long(279, {12}));
                return f;
              }(),
              {TiffBytes(12, 1)}}}),
       1, tiffmsg::kStripOffsets},
      {"compression as long", File({GreyPage([](auto& f) { Set(f, Long(259, {1})); })}), 1, tiffmsg::kCompression},
      {"rows per strip 0", File({GreyPage([](auto& f) { Set(f, Long(278, {0})); })}), 1, tiffmsg::kRowsPerStrip},
      {"x resolution over 0", File({GreyPage([](auto& f) { Set(f, Rational(282, 300, 0)); })}), 1,
       tiffmsg::kXResolution},
      {"y resolution as short", File({GreyPage([](auto& f) { Set(f, Short(283, {72})); })}), 1, tiffmsg::kYResolution},
      {"predictor of two", File({GreyPage([](auto& f) { Set(f, Short(317, {2, 2})); })}), 1, tiffmsg::kPredictor},
      {"colour map as long", File({GreyPage([](auto& f) { Set(f, Long(320, {1, 2, 3})); })}), 1, tiffmsg::kColorMap},
      {"XMP as undefined", File({GreyPage([](auto& f) { Set(f, Raw(700, 7, BytesOf("<x:xmpmeta/>"))); })}), 1,
       tiffmsg::kXMP},
      // Three offsets for three strips but two byte counts.
      {"two byte counts for three strips",
       File({{[] {
                auto f = BasicFields(4, 20, {8}, 1, 1);
                f.push_back(Long(278, {8}));
                f.push_back(Long(273, {8, 8, 8}));
                f.push_back(Long(279, {4, 4}));
                return f;
              }(),
              {TiffBytes(80, 1)}}}),
       1, tiffmsg::kStripCounts},
      // Two offsets for three strips: the third would be read from past the entry.
      {"two offsets for three strips",
       File({{[] {
                auto f = BasicFields(4, 20, {8}, 1, 1);
                f.push_back(Long(278, {8}));
                f.push_back(Long(273, {8, 8}));
                f.push_back(Long(279, {4, 4, 4}));
                return f;
              }(),
              {TiffBytes(80, 1)}}}),
       1, tiffmsg::kStripCounts},
      {"strip past the end",
       File({{[] {
                auto f = BasicFields(4, 3, {8}, 1, 1);
                f.push_back(Long(273, {100000}));
                f.push_back(Long(279, {12}));
                return f;
              }(),
              {TiffBytes(12, 1)}}}),
       1, msg::kStreamRead},
      // Strips that all name the same bytes add up to more than the file holds.
      {"overlapping strips",
       File({{[] {
                auto f = BasicFields(4, 8, {8}, 1, 1);
                f.push_back(Long(278, {1}));
                f.push_back(Long(273, std::vector<uint64_t>(8, 8)));
                f.push_back(Long(279, std::vector<uint64_t>(8, 400)));
                return f;
              }(),
              {TiffBytes(400, 1)}}}),
       1, tiffmsg::kStripCounts},
      {"XMP past the end", File({GreyPage([](auto& f) { Set(f, {700, 1, {}, {}, 5000, 8}); })}), 1, msg::kStreamRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadError(c.file, c.page), c.message);
  }
}

TEST(TiffReader, AFailedReadLeavesThePageAsItWas) {
  const std::string xmp =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
      "<rdf:li xml:lang='x-default'>Dawn</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
  TTIFImage tif;
  tif.LoadFromBytes(File({GreyPage([&](auto& f) {
    f.push_back(Rational(282, 300, 1));
    f.push_back(Raw(700, 1, BytesOf(xmp)));
  })}));
  // An RGB page of another size with an IPTC headline (2:105 "Other"), whose XMP runs past the
  // end of the file; and a grey page whose strip lies past it.
  const auto rgb = [](std::vector<TiffField>& f) {
    f = BasicFields(2, 1, {8, 8, 8}, 1, 2);
    f.push_back(Long(33723, {0x0069021C, 0x68744F05, 0x00007265}));
    f.push_back({700, 1, {}, {}, 5000, 8});
  };
  const struct {
    TiffBytes file;
    const char16_t* error;
  } cases[] = {{File({GreyPage([&](auto& f) { rgb(f); })}), msg::kStreamRead},
               {File({GreyPage([](auto& f) {
                  Set(f, Long(273, {100000}));
                  Set(f, Long(279, {12}));
                })}),
                msg::kStreamRead}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    try {
      tif.LoadFromBytes(cases[i].file);
      ADD_FAILURE() << "read";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), cases[i].error);
    }
    EXPECT_EQ(tif.ImageWidth, 4u);
    EXPECT_EQ(tif.ImageLength, 3u);
    EXPECT_EQ(tif.PhotoInterp, 1);
    EXPECT_EQ(tif.SamplesPerPixel, 1);
    EXPECT_EQ(tif.XDPI, 300);
    EXPECT_EQ(tif.OrigFormat(), 2);
    EXPECT_EQ(tif.Mode, 1);
    EXPECT_EQ(tif.XMP.IPTCTitle, u"Dawn");
    EXPECT_EQ(tif.FileInfo.Headline, u"");
    EXPECT_EQ(tif.ImageData.Bytes(), TiffBytes(12, 0x40));
    EXPECT_EQ(tif.Decode().PixelColor(3, 2), RGBColor(0x40, 0x40, 0x40));
  }
}

TEST(TiffReader, PageSearchAndDefaults) {
  const TiffBytes two = File({GreyPage(), {BasicFields(5, 2, {8}, 1, 1), {TiffBytes(10, 7)}}});
  for (int page : {0, -5, 1}) {
    TTIFImage tif;
    tif.ImageNumber = page;
    tif.LoadFromBytes(two);
    EXPECT_EQ(tif.ImageWidth, 4u) << page;
  }
  TTIFImage second;
  second.ImageNumber = 2;
  second.LoadFromBytes(two);
  EXPECT_EQ(second.ImageWidth, 5u);

  // Nothing but the size and the strips: WhiteIsZero bilevel, uncompressed, one strip.
  TTIFImage bare;
  bare.LoadFromBytes(File({{{Long(256, {16}), Long(257, {2})}, {TiffBytes(4, 0)}}}));
  EXPECT_EQ(bare.PhotoInterp, 0);
  EXPECT_EQ(bare.Compression, 1);
  EXPECT_EQ(bare.BitsPerSampleCount, 1u);
  EXPECT_EQ(bare.BitsPerSample[1], 1);
  EXPECT_EQ(bare.SamplesPerPixel, 1);
  EXPECT_EQ(bare.RowsPerStrip, 4294967295u);
  EXPECT_EQ(bare.FNStrips, 1u);
  EXPECT_EQ(bare.ResolutionUnit, 2);
  EXPECT_EQ(bare.Predictor, 1);
  EXPECT_EQ(bare.XDPI, 0);
  EXPECT_EQ(bare.OrigFormat(), 1);
  EXPECT_EQ(bare.Mode, 0);

  // Odd values: FillOrder 3 reads as 1, ResolutionUnit 7 as inch; 300/1 per centimetre is 762.
  TTIFImage odd;
  odd.LoadFromBytes(File({GreyPage([](auto& f) {
    Set(f, Short(266, {3}));
    Set(f, Short(296, {7}));
    Set(f, Rational(282, 300, 1));
  })}));
  EXPECT_EQ(odd.FillOrder, 1);
  EXPECT_FALSE(odd.ReverseBits);
  EXPECT_EQ(odd.ResolutionUnit, 2);
  EXPECT_EQ(odd.XDPI, 300);
  TTIFImage cm;
  cm.LoadFromBytes(File({GreyPage([](auto& f) {
    Set(f, Short(296, {3}));
    Set(f, Rational(282, 300, 1));
    Set(f, Rational(283, 1181, 10));
  })}));
  EXPECT_EQ(cm.XDPI, 762);
  EXPECT_EQ(cm.YDPI, 300);  // 118.1 x 2.54 = 299.97
  TTIFImage reversed;
  reversed.LoadFromBytes(File({GreyPage([](auto& f) { Set(f, Short(266, {2})); })}));
  EXPECT_TRUE(reversed.ReverseBits);

  // BitsPerSample with two values keeps both.
  TTIFImage twoSamples;
  twoSamples.LoadFromBytes(File({{BasicFields(4, 3, {8, 8}, 1, 1), {TiffBytes(24, 1)}}}));
  EXPECT_EQ(twoSamples.BitsPerSampleCount, 2u);
  EXPECT_EQ(twoSamples.BitsPerSample[1], 8);
  EXPECT_EQ(twoSamples.BitsPerSample[2], 8);

  // 16-bit samples of a big-endian file stay in its byte order.
  TTIFImage be;
  be.LoadFromBytes(File({{BasicFields(2, 2, {16}, 1, 1), {TiffBytes(8, 1)}}}, true));
  EXPECT_TRUE(be.ImageData.IsBigEndian);
  EXPECT_EQ(be.OrigFormat(), 0);
  EXPECT_EQ(be.Mode, 0);
}

TEST(TiffReader, StripsAsKept) {
  // RowsPerStrip 8 and length 20: three strips, the last of 4 rows; byte counts as SHORT, two
  // of them held in the value field.
  auto fields = BasicFields(1, 20, {8}, 1, 1);
  fields.push_back(Long(278, {8}));
  TiffBytes file = File({{fields, {TiffBytes(8, 1), TiffBytes(8, 2), TiffBytes(4, 3)}}});
  TTIFImage tif;
  tif.LoadFromBytes(file);
  EXPECT_EQ(tif.FNStrips, 3u);
  EXPECT_EQ(tif.ImageDataStripSize, (std::vector<int64_t>{0, 8, 8, 4}));
  EXPECT_EQ(tif.ImageData.Bytes(), (TiffBytes{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3}));

  auto shortCounts = BasicFields(1, 16, {8}, 1, 1);
  shortCounts.push_back(Long(278, {8}));
  shortCounts.push_back(Long(273, {8, 16}));
  shortCounts.push_back(Short(279, {8, 8}));
  TTIFImage inField;
  inField.LoadFromBytes(File({{shortCounts, {TiffBytes(8, 5), TiffBytes(8, 6)}}}));
  EXPECT_EQ(inField.ImageDataStripSize, (std::vector<int64_t>{0, 8, 8}));
  EXPECT_EQ(inField.ImageData.Bytes()[8], 6);

  // The last strip runs past the end of the file: kept with the bytes present.
  auto tailFields = BasicFields(1, 20, {8}, 1, 1);
  tailFields.push_back(Long(278, {8}));
  tailFields.push_back(Long(273, {8, 16, 24}));
  tailFields.push_back(Long(279, {8, 8, 50}));
  const size_t size = File({{tailFields, {TiffBytes(8, 1), TiffBytes(8, 2)}}}).size();
  tailFields[tailFields.size() - 2] = Long(273, {8, 16, size - 10});
  TTIFImage tail;
  tail.LoadFromBytes(File({{tailFields, {TiffBytes(8, 1), TiffBytes(8, 2)}}}));
  EXPECT_EQ(tail.ImageDataStripSize[3], 10);
  EXPECT_EQ(tail.ImageData.Size(), 26);
}

TEST(TiffReader, MetadataTags) {
  // IPTC datasets: headline (2:105), urgency (2:10), date created (2:55).
  const TiffBytes iptc = {0x1C, 2, 105, 0, 7, 'H', 'a', 'r', 'b', 'o', 'u', 'r', 0x1C, 2, 10, 0, 1, '5',
                          0x1C, 2,  55,  0, 8, '2', '0', '2', '4', '0', '3', '0', '1', 0, 0, 0};
  std::vector<uint64_t> longs;
  for (size_t i = 0; i + 3 < iptc.size(); i += 4)
    longs.push_back(uint64_t(iptc[i]) | uint64_t(iptc[i + 1]) << 8 | uint64_t(iptc[i + 2]) << 16 | uint64_t(iptc[i + 3]) << 24);
  const std::string xmp =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
      "<rdf:li xml:lang='x-default'>Dawn</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
  const TiffBytes profile = {0, 0, 0, 12, 'a', 'c', 's', 'p', 1, 2, 3, 4};
  const TiffBytes file = File({GreyPage([&](auto& f) {
    f.push_back(Long(33723, longs));
    f.push_back(Raw(700, 1, BytesOf(xmp)));
    f.push_back(Raw(34675, 7, profile));
  })});

  TTIFImage plain;
  plain.XMPPriority = false;
  plain.LoadFromBytes(file);
  EXPECT_TRUE(plain.FileInfo.HasFileInfo);
  EXPECT_EQ(plain.FileInfo.Headline, u"Harbour");
  EXPECT_EQ(plain.FileInfo.Urgency, 5);
  EXPECT_EQ(plain.FileInfo.ObjectName, u"");
  EXPECT_EQ(plain.XMP.IPTCTitle, u"Dawn");
  EXPECT_FALSE(plain.ICCProfile.HasICCProfile());

  // One XMP value replaces the field it mirrors and wipes none of the others.
  TTIFImage priority;
  priority.KeepICCProfile = true;
  priority.LoadFromBytes(file);
  EXPECT_EQ(priority.FileInfo.ObjectName, u"Dawn");
  EXPECT_EQ(priority.FileInfo.Headline, u"Harbour");
  EXPECT_EQ(priority.FileInfo.Urgency, 5);
  EXPECT_NE(priority.FileInfo.DateCreated, 0);
  EXPECT_EQ(priority.ICCProfile.ICCStream.Bytes(), profile);

  // An IPTC entry of type BYTE or UNDEFINED (as Pillow and ImageMagick write it) is the same bytes;
  // a Photoshop block of type UNDEFINED (as exiftool writes it) too. A block that does not parse
  // is left unread.
  for (uint16_t type : {1, 7}) {
    TTIFImage bytes;
    bytes.LoadFromBytes(File({GreyPage([&](auto& f) { f.push_back(Raw(33723, type, iptc)); })}));
    EXPECT_TRUE(bytes.FileInfo.HasFileInfo) << type;
    EXPECT_EQ(bytes.FileInfo.Headline, u"Harbour") << type;
  }
  const TiffBytes flagged = {'8', 'B', 'I', 'M', 4, 10, 0, 0, 0, 0, 0, 1, 1, 0};
  TTIFImage undefined;
  undefined.LoadFromBytes(File({GreyPage([&](auto& f) { f.push_back(Raw(34377, 7, flagged)); })}));
  EXPECT_TRUE(undefined.FileInfo.CopyrightFlag);
  TTIFImage garbage;
  garbage.LoadFromBytes(File({GreyPage([&](auto& f) { f.push_back(Long(33723, {0x12345678, 0x9ABCDEF0})); })}));
  EXPECT_EQ(garbage.FileInfo.Headline, u"");

  // A Photoshop resource block beside an IPTC block: only the resource block is read.
  TiffBytes resources = {'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 10, 0x1C, 2, 105, 0, 5, 'O', 't', 'h', 'e', 'r'};
  TTIFImage both;
  both.LoadFromBytes(File({GreyPage([&](auto& f) {
    f.push_back(Long(33723, longs));
    f.push_back(Raw(34377, 1, resources));
  })}));
  EXPECT_EQ(both.FileInfo.Headline, u"Other");
  // One that holds no IPTC datasets (exiftool's copyright flag alone, or an empty IPTC resource
  // beside it) leaves the IPTC to tag 33723, and its own resources are read too.
  for (const TiffBytes& block : {flagged, TiffBytes{'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 0, '8', 'B', 'I', 'M', 4,
                                                    10, 0, 0, 0, 0, 0, 1, 1, 0}}) {
    TTIFImage beside;
    beside.LoadFromBytes(File({GreyPage([&](auto& f) {
      f.push_back(Long(33723, longs));
      f.push_back(Raw(34377, 7, block));
    })}));
    EXPECT_TRUE(beside.FileInfo.HasFileInfo);
    EXPECT_EQ(beside.FileInfo.Headline, u"Harbour");
    EXPECT_EQ(beside.FileInfo.Urgency, 5);
    EXPECT_TRUE(beside.FileInfo.CopyrightFlag);
  }
}

TEST(TiffReader, TheSettingsSetBeforeAReadAreTheReadsOwn) {
  // Page 2 is a big-endian 4 x 1 grey page under LZW; every setting differs from its default.
  const TiffBytes file = File({GreyPage(), {BasicFields(4, 1, {8}, 5, 1), {TiffBytes{0x80, 0, 0}}}}, true);
  TTIFImage tif;
  tif.ImageNumber = 2;
  tif.KeepDirectory = true;
  tif.UseLZW = false;
  tif.KeepICCProfile = true;
  tif.XMPPriority = false;
  tif.KeepXMP = false;
  tif.LoadFromBytes(file);
  EXPECT_EQ(tif.ImageWidth, 4u);
  EXPECT_EQ(tif.ImageLength, 1u);
  // A page kept whole from a big-endian file is written in that order.
  EXPECT_TRUE(tif.IsBigEndianCopy());
  // LZW strips are decoded only while UseLZW is set.
  std::u16string decodeError = u"decoded";
  try {
    tif.Decode();
  } catch (const Exception& e) {
    decodeError = e.Message();
  }
  EXPECT_EQ(decodeError, tiffmsg::kNoLZW);
  EXPECT_EQ(tif.ImageNumber, 2);
  EXPECT_TRUE(tif.KeepDirectory);
  EXPECT_FALSE(tif.UseLZW);
  EXPECT_TRUE(tif.KeepICCProfile);
  EXPECT_FALSE(tif.XMPPriority);
  EXPECT_FALSE(tif.KeepXMP);
}

TEST(TiffReader, AnEntryTheFileCutsShortFailsTheRead) {
  // The directory stands last, its entries sorted: a tag no reader knows comes last, before the
  // 4-byte next-directory field. Every entry the count claims must be whole, a tag the reader
  // does not take included.
  const TiffBytes file = File({GreyPage([](auto& f) { f.push_back(Short(65000, {1})); })});
  EXPECT_EQ(ReadError(file), u"");
  const struct {
    const char* name;
    size_t cut;
  } cases[] = {{"value field two bytes short", 4 + 2}, {"type and count missing", 4 + 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadError(TiffBytes(file.begin(), file.end() - ptrdiff_t(c.cut))), msg::kStreamRead);
  }
}
