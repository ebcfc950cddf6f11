// The image resources the PSD codec reads besides the IPTC blocks, walked as every reader of
// resource blocks walks them: whole blocks are passed over with their data, and the walk goes on
// after the id of a block that runs past the end.
#include "documents/psd/psd_resources.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/documents/psd/psd_builder.h"

using namespace vl;

TEST(PsdResources, ResolutionInsideAnotherBlocksDataIsNotTaken) {
  const vltest::Bytes inner = vltest::Resource(0x03ED, "", vltest::ResolutionData(0x00960000, 0x00960000));
  const vltest::Bytes resources =
      vltest::Cat(vltest::Resource(0x0409, "", inner), vltest::Resource(0x03ED, "", vltest::ResolutionData(0x00480000, 0x00600000)));
  int32_t x = -1, y = -1;
  ReadResolution(resources, x, y);
  EXPECT_EQ(x, 72);
  EXPECT_EQ(y, 96);
}

TEST(PsdResources, AnXmpBlockAfterABlockThatRunsPastTheEndIsRead) {
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" photoshop:City=\"Oslo\"/>"
      "</rdf:RDF></x:xmpmeta>";
  // A block whose size claims 1,000 bytes, with the XMP block inside what follows it.
  const vltest::Bytes resources = vltest::Cat(vltest::Bytes{'8', 'B', 'I', 'M', 0x0F, 0xA0, 0, 0, 0, 0, 0x03, 0xE8},
                                              vltest::Resource(0x0424, "", vltest::BytesOfText(packet)));
  TXMP xmp;
  ReadXMPResources(resources, xmp);
  EXPECT_EQ(xmp.IPTCCity, u"Oslo");
  int32_t x = -1, y = -1;
  ReadResolution(resources, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}
