/*
 * Tests TXmlVerySimple, the writable XML tree: what SaveToBytes emits under its options, how text
 * and attribute values are escaped, and how children are added, found and ordered. Each test
 * builds a document through Header, AddChild and SetAttribute and compares the saved bytes as a
 * string.
 */
#include "metadata/xml/xml_document.h"

#include <gtest/gtest.h>

#include <string>

using namespace vl;

namespace {
// A string lets expectations be literals, byte-order mark included.
std::string Saved(TXmlVerySimple& doc) {
  const std::vector<uint8_t> b = doc.SaveToBytes();
  return std::string(b.begin(), b.end());
}
}  // namespace

TEST(XmlDocument, NewDocumentIsBomAndDeclaration) {
  TXmlVerySimple doc;
  // A new document already holds the declaration, with the UTF-8 byte-order mark in front by
  // default.
  EXPECT_EQ(Saved(doc), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  EXPECT_EQ(doc.Version(), u"1.0");
  EXPECT_EQ(doc.Encoding(), u"utf-8");
}

TEST(XmlDocument, PacketOptionsWriteOneLine) {
  TXmlVerySimple doc;
  doc.Header()->Name = u"xpacket";
  doc.Header()->AttributeList.Delete(u"version");
  doc.Header()->AttributeList.Delete(u"encoding");
  doc.Header()->SetAttribute(u"begin", u"b")->SetAttribute(u"id", u"i");
  // With indent and line break emptied, the header and elements come out on one line.
  doc.NodeIndentStr.clear();
  doc.LineBreak.clear();
  doc.Options.Include(doXMPOutput);
  doc.AddChild(u"x:xmpmeta")->AddChild(u"rdf:RDF");
  EXPECT_EQ(Saved(doc), "<?xpacket begin=\"b\" id=\"i\"?><x:xmpmeta><rdf:RDF/></x:xmpmeta>");
}

TEST(XmlDocument, IndentedTreeTextAndEscaping) {
  TXmlVerySimple doc;
  doc.Options.Exclude(doWriteBOM);
  TXmlNode* root = doc.AddChild(u"root");
  root->AddChild(u"t")->SetText(u"a'b&<c>\"");
  root->AddChild(u"e")->SetAttribute(u"v", u"<&\"'");
  root->AddChild(u"empty");
  // In text the apostrophe and quote are escaped; in an attribute, quoted with double quotes, the
  // apostrophe stays. Children are indented two spaces, lines end in CR LF, and an element with no
  // content closes as "/>".
  EXPECT_EQ(Saved(doc),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n  <t>a&apos;b&amp;&lt;c&gt;&quot;</t>\r\n"
            "  <e v=\"&lt;&amp;&quot;'\"/>\r\n  <empty/>\r\n</root>");
  EXPECT_EQ(doc.DocumentElement(), root);
}

TEST(XmlDocument, AttributeValuesKeepLineBreaksAndDropForbiddenCharacters) {
  TXmlVerySimple doc;
  // Assigning Options replaces the defaults, so no byte-order mark is written.
  doc.Options = TXmlOptions{doXMPOutput};
  doc.Clear();
  TXmlNode* n = doc.AddChild(u"n");
  // In the attribute, newline, CR and tab become character references, 0x02 is dropped and the
  // lone surrogate becomes U+FFFD; in text the vertical tab is dropped.
  n->SetAttribute(u"a", WideString(u"1\n2\r3\t4\x02") + char16_t(0xDBFF));
  n->SetText(u"x\x0By");
  EXPECT_EQ(Saved(doc), "<n a=\"1&#xA;2&#xD;3&#x9;4\xEF\xBF\xBD\">xy</n>");
}

TEST(XmlDocument, SetAttributeKeepsPositionAndFindsNodes) {
  TXmlVerySimple doc;
  TXmlNode* n = doc.AddChild(u"n");
  // Setting "a" again replaces its value where it stands, so the order stays a, b.
  n->SetAttribute(u"a", u"1")->SetAttribute(u"b", u"2")->SetAttribute(u"a", u"3");
  EXPECT_EQ(n->AttributeList.AsString(), u" a=\"3\" b=\"2\"");
  n->AttributeList.Add(u"single");
  EXPECT_EQ(n->AttributeList.AsString(), u" a=\"3\" b=\"2\" single");
  TXmlNode* c1 = n->AddChild(u"c");
  TXmlNode* c2 = n->AddChild(u"c")->SetAttribute(u"k", u"v");
  // Find gives the first child with the name, optionally also carrying the attribute and value;
  // names match case-sensitively until doCaseInsensitive is set.
  EXPECT_EQ(n->Find(u"c"), c1);
  EXPECT_EQ(n->Find(u"c", u"k"), c2);
  EXPECT_EQ(n->Find(u"c", u"k", u"w"), nullptr);
  EXPECT_EQ(n->FindNodes(u"c").size(), 2u);
  EXPECT_EQ(c1->NextSibling(), c2);
  EXPECT_EQ(c2->PreviousSibling(), c1);
  EXPECT_EQ(n->Find(u"C"), nullptr);
  doc.Options.Include(doCaseInsensitive);
  EXPECT_EQ(n->Find(u"C"), c1);
  TXmlNode* first = n->InsertChild(u"first", 0);
  EXPECT_EQ(n->FirstChild(), first);
  // Unescape decodes one level only: "&amp;lt;" becomes "&lt;", not "<".
  EXPECT_EQ(TXmlVerySimple::Unescape(u"&amp;lt; &lt;&gt;&quot;&apos;"), u"&lt; <>\"'");
}
