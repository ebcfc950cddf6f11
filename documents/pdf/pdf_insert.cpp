// Page insertion: the first page of a document added to an existing PDF file as an incremental
// update. The page's objects are new, the page-tree nodes that change are written again under
// their old numbers, and a new cross-reference section whose trailer points back to the old one
// closes the file.
#include <algorithm>
#include <map>
#include <set>

#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_objects.h"
#include "documents/pdf/pdf_syntax.h"
#include "documents/pdf/pdf_writer.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"

namespace vl {

namespace {

const PdfXRefMessages kInsertMessages{pdfmsg::kSourceInvalid, pdfmsg::kSourceXRef, pdfmsg::kSourceLinearized,
                                      pdfmsg::kSourceXRefStream};

bool IsDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '/' || c == '[' ||
         c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '%';
}

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n' ||
                              text[at] == '\f' || text[at] == '\0'))
    ++at;
  return at;
}

// The offset just after a key standing as a whole name in an object's text ("/Count", not
// "/Counter"), or npos.
size_t KeyEnd(std::string_view text, std::string_view key) {
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    const size_t end = at + key.size();
    if (end == text.size() || IsDelimiter(text[end])) return end;
  }
  return std::string_view::npos;
}

// An unsigned integer at the offset (after blanks and line ends); its span in [begin, end).
bool IntegerAt(std::string_view text, size_t at, int64_t& value, size_t& begin, size_t& end) {
  begin = SkipSpace(text, at);
  end = begin;
  while (end < text.size() && end - begin < 18 && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == begin || (end < text.size() && !IsDelimiter(text[end]))) return false;
  value = 0;
  for (size_t i = begin; i < end; ++i) value = value * 10 + (text[i] - '0');
  return true;
}

// The value of an integer key ("/Count 3>>" reads 3); its span in [begin, end).
bool IntegerKey(std::string_view text, std::string_view key, int64_t& value, size_t& begin, size_t& end) {
  const size_t at = KeyEnd(text, key);
  return at != std::string_view::npos && IntegerAt(text, at, value, begin, end);
}

struct Reference {
  int64_t number = 0;
  int64_t generation = 0;
};

// A /Kids array: its references and the span of its brackets, which may cover several lines.
struct Kids {
  std::vector<Reference> refs;
  size_t open = 0, close = 0;
};

bool ReadKids(std::string_view text, Kids& kids) {
  const size_t key = KeyEnd(text, "/Kids");
  if (key == std::string_view::npos) return false;
  kids.open = SkipSpace(text, key);
  if (kids.open >= text.size() || text[kids.open] != '[') return false;
  kids.close = text.find(']', kids.open);
  if (kids.close == std::string_view::npos) return false;
  size_t at = kids.open + 1;
  for (;;) {
    at = SkipSpace(text, at);
    if (at == kids.close) return true;
    Reference r;
    size_t b = 0, e = 0;
    if (!IntegerAt(text, at, r.number, b, e) || !IntegerAt(text, e, r.generation, b, at)) return false;
    at = SkipSpace(text, at);
    if (at >= kids.close || text[at] != 'R') return false;
    ++at;
    kids.refs.push_back(r);
  }
}

// One node of the page tree as read.
struct TreeNode {
  int64_t number = 0;
  int64_t parent = 0;  // 0 for the root
  std::string_view text;
  Kids kids;
  int64_t count = 0;
};

// The page tree: its nodes (with /Kids) by number and the pages in document order with their
// parents. Every object is visited once, so a tree that loops or claims more than the file has
// is refused.
struct PageTree {
  std::map<int64_t, TreeNode> nodes;
  std::vector<std::pair<int64_t, int64_t>> pages;  // page, parent

  const TreeNode& Node(int64_t number) const {
    const auto it = nodes.find(number);
    enforce<EPDFError>(it != nodes.end(), pdfmsg::kPagesTable);
    return it->second;
  }
};

PageTree ReadPageTree(const PdfObjectIndex& objects, int64_t root) {
  PageTree tree;
  std::set<int64_t> visited;
  // Depth first, kids in order: the pages come out in document order.
  std::vector<std::pair<int64_t, int64_t>> stack = {{root, 0}};
  while (!stack.empty()) {
    const auto [number, parent] = stack.back();
    stack.pop_back();
    enforce<EPDFError>(objects.InUse(number) && visited.insert(number).second, pdfmsg::kPagesTable);
    const std::string_view text = objects.Text(number);
    enforce<EPDFError>(!text.empty(), pdfmsg::kPagesTable);
    if (KeyEnd(text, "/Kids") == std::string_view::npos) {
      enforce<EPDFError>(parent != 0, pdfmsg::kPagesTable);
      tree.pages.emplace_back(number, parent);
      continue;
    }
    TreeNode node{number, parent, text, {}, 0};
    size_t b = 0, e = 0;
    enforce<EPDFError>(ReadKids(text, node.kids) && IntegerKey(text, "/Count", node.count, b, e), pdfmsg::kPagesTable);
    for (auto kid = node.kids.refs.rbegin(); kid != node.kids.refs.rend(); ++kid) stack.emplace_back(kid->number, number);
    tree.nodes.emplace(number, std::move(node));
  }
  enforce<EPDFError>(int64_t(tree.pages.size()) == tree.Node(root).count, pdfmsg::kPagesTable);
  return tree;
}

// A node's text again: its /Count one more, and, for the node the page joins, its /Kids on one
// line with the new reference at `position` among the kids.
std::string RewriteNode(const TreeNode& node, const std::string* newKid, size_t position) {
  std::string text(node.text);
  size_t b = 0, e = 0;
  int64_t count = 0;
  IntegerKey(node.text, "/Count", count, b, e);
  const std::string newCount = std::to_string(count + 1);
  std::string kids;
  if (newKid) {
    kids = "[";
    for (size_t i = 0; i <= node.kids.refs.size(); ++i) {
      if (i == position) kids += " " + *newKid + " ";
      if (i < node.kids.refs.size())
        kids += " " + std::to_string(node.kids.refs[i].number) + " " + std::to_string(node.kids.refs[i].generation) + " R";
    }
    kids += " ]";
  }
  // The later span first, so the earlier one's offsets stay right.
  if (newKid && node.kids.open > b) {
    text.replace(node.kids.open, node.kids.close + 1 - node.kids.open, kids);
    text.replace(b, e - b, newCount);
  } else {
    text.replace(b, e - b, newCount);
    if (newKid) text.replace(node.kids.open, node.kids.close + 1 - node.kids.open, kids);
  }
  return text;
}

// Writes an object's text line by line, each line ended by CR (CR LF is one line end).
void WriteTextLines(PdfObjectWriter& w, std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      w.Line(text.substr(at));
      return;
    }
    w.Line(text.substr(at, end - at));
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
}

}  // namespace

void TnvPDF::InsertInFile(const WideString& srceFileName, const WideString& destFileName, int32_t page) const {
  if (!IsExistingFile(srceFileName)) return;
  enforce<EPDFError>(!FImages.empty(), pdfmsg::kNoPageToInsert);
  const std::vector<uint8_t> source = ReadFileBytes(srceFileName);
  // What the reader takes for no PDF (it finds no images there) is no source either.
  enforce<EPDFError>(StartsAsPdf(source), pdfmsg::kSourceInvalid);
  const PdfCrossReference x = ReadCrossReferences(source, kInsertMessages);
  enforce<EPDFError>(!x.Trailer.Encrypted, pdfmsg::kEncrypted);
  for (const TObjData& o : x.Objects) {
    enforce<EPDFError>(o.Location != 0 || o.IsFree, pdfmsg::kMissingEntries);
    // An object past the end would be found inside what the update appends.
    enforce<EPDFError>(o.IsFree || uint64_t(o.Location) < source.size(), pdfmsg::kSourceXRef);
  }
  const PdfObjectIndex objects(source, x.Objects);

  // The catalogue's page tree.
  const std::string_view catalogue = objects.Text(x.Trailer.Root);
  int64_t root = 0;
  size_t b = 0, e = 0;
  enforce<EPDFError>(!catalogue.empty() && IntegerKey(catalogue, "/Pages", root, b, e), pdfmsg::kNoPages);
  const PageTree tree = ReadPageTree(objects, root);

  // Where the page goes: after page `position - 1` in its parent's kids, or first in the first
  // page's parent.
  const int64_t count = int64_t(tree.pages.size());
  const int64_t position = page <= 0 || page > count ? count + 1 : page;
  int64_t parent = root;
  size_t index = 0;
  if (position > 1) {
    const auto [previous, previousParent] = tree.pages[size_t(position - 2)];
    parent = previousParent;
    const Kids& kids = tree.Node(parent).kids;
    for (size_t i = 0; i < kids.refs.size(); ++i)
      if (kids.refs[i].number == previous) index = i + 1;
  } else if (count > 0) {
    parent = tree.pages[0].second;
  }

  // The update: the changed nodes from the parent up to the root, then the page's objects.
  const uint32_t first = uint32_t(x.Objects.size());
  std::vector<uint8_t> out = source;
  if (!out.empty() && out.back() != '\r' && out.back() != '\n') out.push_back('\r');
  PdfObjectWriter w(out.size());
  const std::string newKid = std::to_string(first) + " 0 R";
  for (int64_t node = parent, depth = 0; node != 0; ++depth) {
    enforce<EPDFError>(depth <= int64_t(tree.nodes.size()), pdfmsg::kPagesTable);
    const TreeNode& n = tree.Node(node);
    w.MarkObject(uint32_t(n.number), x.Objects[size_t(n.number)].Generation);
    WriteTextLines(w, RewriteNode(n, node == parent ? &newKid : nullptr, index));
    node = n.parent;
  }
  w.Page(*FImages.front(), first, uint32_t(parent), "/Im" + std::to_string(first + 10000));
  const uint64_t xref = w.CrossReference(false);
  w.Lines({"trailer", "<< ", "/Size " + std::to_string(first + 4), "/Root " + std::to_string(x.Trailer.Root) + " 0 R"});
  if (x.Trailer.HasInfo) w.Line("/Info " + std::to_string(x.Trailer.Info) + " 0 R");
  if (!x.Trailer.ID.empty()) w.Line("/ID " + x.Trailer.ID);
  w.Lines({"/Prev " + std::to_string(x.LastSection), ">> ", "startxref", std::to_string(xref), "%%EOF"});
  out.insert(out.end(), w.Bytes().begin(), w.Bytes().end());
  WriteFileBytes(destFileName, out);
}

}  // namespace vl
