#include "metadata/xml/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/strings.h"

using namespace vl;

namespace {

std::vector<uint8_t> XmlBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

// References in element text and in attribute values, decoded alike. A reference to U+0000, which
// XML does not allow, is dropped alone: what follows it stays. Expected texts worked out by hand
// from the XML rules.
TEST(XmlReader, ReferencesAreDecodedAndANulReferenceIsDroppedAlone) {
  struct Case {
    const char* written;
    std::u16string read;
  };
  const Case cases[] = {
      {"nul&#0;ref", u"nulref"},
      {"a&#x0;b&#00;c&#x000;d", u"abcd"},
      {"&#0;", u""},
      {"&amp;&lt;&gt;&apos;&quot;", u"&<>'\""},
      {"caf&#233; &#xE9;&#xe9; &#x1F600; &#8364;", u"caf\u00e9 \u00e9\u00e9 \U0001F600 \u20ac"},
      {"tab&#9;line&#10;", u"tab\tline\n"},
      // Not references: written as they stand.
      {"&foo; &#; &#x; &#X41; &#65 &amp &", u"&foo; &#; &#x; &#X41; &#65 &amp &"},
      {"&#12&#65;", u"&#12A"},
      // Codes that are no Unicode characters.
      {"&#xD800;|&#x110000;|&#99999999999;", u"\ufffd|\ufffd|\ufffd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    XmlReadDocument doc;
    ASSERT_TRUE(doc.Parse(XmlBytes(std::string("<r a=\"") + c.written + "\"><e>" + c.written + "</e></r>")));
    WideString attribute;
    ASSERT_TRUE(doc.DocumentElement().Attribute("a", attribute));
    EXPECT_EQ(attribute, c.read);
    EXPECT_EQ(doc.DocumentElement().TextContent(), c.read);
    std::u16string viaWalk;
    doc.DocumentElement().ForEachAttribute([&](std::string_view, std::string_view value) { viaWalk = W(value); });
    EXPECT_EQ(viaWalk, c.read);
  }
}

TEST(XmlReader, CdataIsNoReference) {
  XmlReadDocument doc;
  ASSERT_TRUE(doc.Parse(XmlBytes("<r><![CDATA[a&#0;b&amp;]]>&#0;c</r>")));
  EXPECT_EQ(doc.DocumentElement().TextContent(), u"a&#0;b&amp;c");
}
