/*
 * Tests the markup scanners that work on raw text offsets and the reading parser that records
 * them. ScanXmlStartTag reads one start tag at an offset into its end, self-closing flag and
 * attribute spans. XmlElementEnd gives the offset just past the end tag matching the element
 * opened at an offset, or kNoEnd. XmlReadDocument parses bytes and gives each element's Offset in
 * that same text, so the two can be combined, and saves text read from another encoding as UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "metadata/xml/xml_markup.h"
#include "metadata/xml/xml_reader.h"

using namespace vl;

namespace {

// XmlElementEnd returns this when no end is found.
constexpr size_t kNoEnd = std::string_view::npos;

// Each attribute as "name[begin,end)", positions counted by hand in the text.
std::string AttributesOf(const XmlStartTag& tag) {
  std::string s;
  for (const XmlAttributeSpan& a : tag.attributes)
    s += std::string(a.name) + "[" + std::to_string(a.begin) + "," + std::to_string(a.end) + ")";
  return s;
}

}  // namespace

TEST(XmlMarkup, StartTagsGiveEachAttributeWithTheSpaceBeforeIt) {
  struct Case {
    const char* text;
    size_t end;
    bool empty;
    const char* attributes;
  };
  const Case cases[] = {
      {"<a>", 3, false, ""},
      {"<a/>", 4, true, ""},
      {"<a  />", 6, true, ""},
      {"<p:q x=\"1\" y='2'>", 17, false, "x[4,10)y[10,16)"},
      // Quotes of the other kind, '>' and '/' inside a value do not end it.
      {"<a b='x\">/' c = \"1\"\n/>", 22, true, "b[2,11)c[11,19)"},
      {"<a\r\n\tx:y='v'>", 13, false, "x:y[2,12)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    XmlStartTag tag;
    // The end is one past the closing '>'.
    ASSERT_TRUE(ScanXmlStartTag(c.text, 0, tag));
    EXPECT_EQ(tag.end, c.end);
    EXPECT_EQ(tag.empty, c.empty);
    EXPECT_EQ(AttributesOf(tag), c.attributes);
  }
}

TEST(XmlMarkup, TextThatHoldsNoStartTagIsRefused) {
  // Refused: no '<' first, no name, an end tag, a value missing or unquoted or unclosed, no space
  // between attributes, text that stops before '>'.
  for (const char* text : {"a>", "<>", "</a>", "<a x>", "<a x=1>", "<a x='1>", "<a x='1'y='2'>", "<a x='1'",
                           "<a", "<a /"}) {
    XmlStartTag tag;
    EXPECT_FALSE(ScanXmlStartTag(text, 0, tag)) << text;
  }
  XmlStartTag tag;
  // A start offset at the text's length is refused.
  EXPECT_FALSE(ScanXmlStartTag("<a>", 3, tag));  // past the end
}

TEST(XmlMarkup, AnElementEndsAfterItsOwnEndTag) {
  struct Case {
    const char* text;
    size_t lt;
    size_t end;
  };
  // The count of elements with the same name is kept, so "<a><a></a></a>tail" from 0 ends at 14,
  // before "tail", while from 3 the inner element ends at 10; "</a >" with a space and a quoted
  // "</a>" in a value are handled.
  const Case cases[] = {
      {"<a/>", 0, 4},
      {"<a></a>", 0, 7},
      {"<a><a></a></a>tail", 0, 14},
      {"<a><a></a></a>", 3, 10},
      {"<a><b/><b x='</a>'/></a >", 0, 25},
      // Markup that holds what looks like tags.
      {"<a><!-- </a> --></a>", 0, 20},
      {"<a><![CDATA[</a><a>]]></a>", 0, 26},
      {"<a><?pi </a>?></a>", 0, 18},
      {"<a>1 &lt; 2 > 0</a>", 0, 19},
  };
  // Comments, CDATA sections and processing instructions are skipped whole, and a bare '>' in text
  // ends nothing.
  for (const Case& c : cases) EXPECT_EQ(XmlElementEnd(c.text, c.lt), c.end) << c.text;
}

TEST(XmlMarkup, AnElementLeftOpenHasNoEnd) {
  // The text running out gives no end, including inside an end tag, a comment, CDATA or an
  // attribute value.
  for (const char* text : {"<a>", "<a><b></b>", "<a><!-- </a>", "<a><![CDATA[</a>", "<a></a", "<a><b x='</a>"})
    EXPECT_EQ(XmlElementEnd(text, 0), kNoEnd) << text;
}

TEST(XmlMarkup, TheParserGivesWhereEachElementOpens) {
  const std::string text = "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<r>\r\n <e a='1'>t</e><f/></r>";
  XmlReadDocument doc;
  ASSERT_TRUE(doc.Parse(std::vector<uint8_t>(text.begin(), text.end())));
  EXPECT_TRUE(doc.WasUtf8());
  const XmlElement root = doc.DocumentElement();
  // Offsets count the three byte-order-mark bytes, as text.find does.
  EXPECT_EQ(root.Offset(), text.find("<r>"));
  // The root found by the parser ends where the scanner says: at the end of the text.
  EXPECT_EQ(XmlElementEnd(text, root.Offset()), text.size());
  EXPECT_EQ(root.FirstChildElement().Offset(), text.find("<e "));
  EXPECT_EQ(root.FirstChildNamed("f").Offset(), text.find("<f/>"));
}

TEST(XmlMarkup, TextInAnotherEncodingIsSavedAsUtf8) {
  // Texts in UTF-16 little-endian with its byte-order mark. References are decoded once and
  // written again as needed: the ampersand as its entity, a NUL reference (not allowed) gone.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"\uFEFF<r a='\u00e9'>\u00fc</r>", "<r a=\"\xC3\xA9\">\xC3\xBC</r>"},
      {u"\uFEFF<r a='x&amp;y&#0;z'>1&lt;2&#0;3</r>", "<r a=\"x&amp;yz\">1&lt;23</r>"},
  };
  for (const auto& [text, expected] : cases) {
    std::vector<uint8_t> bytes;
    // Each UTF-16 unit is written low byte first, as little-endian needs.
    for (char16_t c : text) bytes.insert(bytes.end(), {uint8_t(c), uint8_t(c >> 8)});
    XmlReadDocument doc;
    ASSERT_TRUE(doc.Parse(bytes));
    EXPECT_FALSE(doc.WasUtf8());
    // The saved text has no byte-order mark and quotes attribute values with double quotes.
    const std::vector<uint8_t> utf8 = doc.SaveUtf8();
    EXPECT_EQ(std::string(utf8.begin(), utf8.end()), expected);
  }
}
