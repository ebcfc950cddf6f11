// The page reader's tag table on crafted pages: every tag it takes refuses an entry of another
// type or count with that tag's own message, the metadata blocks and sample tags of another type
// are passed over, and the page probe refuses what the page read refuses.
#include <gtest/gtest.h>

#include <string>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "tests/documents/tiff/tiff_builder.h"

using namespace vl;
using namespace vltest;

namespace {

// A 4 x 3 page of 8-bit BlackIsZero grey in one strip, with `field` in place of any of its tag.
TiffBytes TagPageWith(const TiffField& field) {
  TiffPage p{BasicFields(4, 3, {8}, 1, 1), {TiffBytes(12, 0x40)}};
  std::erase_if(p.fields, [&](const TiffField& f) { return f.tag == field.tag; });
  p.fields.push_back(field);
  return TiffBuilder().Build({p});
}

// The message of the failure of `step`, or "" when it succeeds.
template <class Step>
std::u16string TagFailure(Step step) {
  try {
    step();
    return u"";
  } catch (const Exception& e) {
    return e.Message();
  }
}

// The same of reading the page, and of probing its size and resolution.
std::u16string TagReadError(const TiffBytes& file) {
  return TagFailure([&] { TTIFImage().LoadFromBytes(file); });
}
std::u16string TagProbeError(const TiffBytes& file) {
  return TagFailure([&] {
    TMemoryStream s(file);
    uint32_t w = 0, h = 0;
    double x = 0, y = 0;
    uint16_t unit = 0;
    GetTIFInfo(w, h, x, y, unit, s, 1);
  });
}

}  // namespace

TEST(TiffPageTags, EachTagRefusesAnotherFormWithItsOwnMessage) {
  struct Case {
    TiffField field;
    const char16_t* message;
  };
  const Case cases[] = {
      {Short(256, {4, 4}), tiffmsg::kImageWidth},
      {Rational(257, 3, 1), tiffmsg::kImageLength},
      {Long(258, {8}), tiffmsg::kBitsPerSample},
      {Short(258, {}), tiffmsg::kBitsPerSample},
      {Long(259, {1}), tiffmsg::kCompression},
      {Long(262, {1}), tiffmsg::kPhotometric},
      {Short(266, {1, 1}), tiffmsg::kFillOrder},
      {Long(277, {1}), tiffmsg::kSamplesPerPixel},
      {Rational(278, 3, 1), tiffmsg::kRowsPerStrip},
      {Short(278, {0}), tiffmsg::kRowsPerStrip},
      {Short(282, {72}), tiffmsg::kXResolution},
      {Long(284, {1}), tiffmsg::kPlanarConfiguration},
      {Rational(292, 0, 1), tiffmsg::kT4Options},
      {Long(296, {2}), tiffmsg::kResolutionUnit},
      {Long(317, {1}), tiffmsg::kPredictor},
      {Long(332, {1}), tiffmsg::kInkSet},
      {Short(334, {4, 4}), tiffmsg::kNumberOfInks},
      {Short(700, {1}), tiffmsg::kXMP},
      // Passed over when of another type or count: the page reads as if they were not there.
      {Long(33723, {7}), u""},
      {Short(34377, {1, 2}), u""},
      {Raw(34675, 1, TiffBytes(8, 0)), u""},
      {Long(338, {2}), u""},
      {Long(339, {3}), u""},
      {Short(338, {}), u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TagReadError(TagPageWith(c.field)), std::u16string(c.message)) << "tag " << c.field.tag;
}

TEST(TiffPageTags, TheProbeRefusesWhatThePageReadRefuses) {
  const TiffField fields[] = {Short(256, {4, 4}), Rational(257, 3, 1), Rational(282, 300, 0), Short(283, {72}),
                              Long(296, {2})};
  for (const TiffField& f : fields) {
    const std::u16string read = TagReadError(TagPageWith(f));
    EXPECT_FALSE(read.empty()) << "tag " << f.tag;
    EXPECT_EQ(TagProbeError(TagPageWith(f)), read) << "tag " << f.tag;
  }
  // Tags the probe does not ask about are not its concern.
  EXPECT_EQ(TagProbeError(TagPageWith(Long(259, {1}))), u"");
}
