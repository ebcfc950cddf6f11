// Tables of tags for the tests that check metadata with exiftool: a row names a tag as exiftool
// does, the value exiftool gives it, and the field of ours that holds it. The same row drives both
// directions: exiftool writes the value and we read the field, or we set the field and exiftool
// reads the value.
//
// Values are in exiftool's own form, as `exiftool -args -struct -n` lists them and its arguments
// take them: plain text; a list "[a,b]"; a structure "{Name=value,...}" with its fields in
// alphabetical order and empty ones left out; lists of structures. Inside lists and structures
// "|" escapes the characters that would end a value.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/testing.h"

namespace exiftool {

// A value in exiftool's form, taken apart.
struct Node {
  enum Kind { kText, kList, kStructure } kind = kText;
  std::string text;                                  // kText
  std::vector<Node> items;                           // kList
  std::vector<std::pair<std::string, Node>> fields;  // kStructure

  static Node Text(std::string t) { return {kText, std::move(t), {}, {}}; }
  static Node List(std::vector<Node> items) { return {kList, {}, std::move(items), {}}; }
  static Node Structure(std::vector<std::pair<std::string, Node>> fields) { return {kStructure, {}, {}, std::move(fields)}; }

  // Nothing exiftool would list: an empty text, list or structure.
  bool Empty() const {
    if (kind == kText) return text.empty();
    if (kind == kList) return items.empty();
    return std::all_of(fields.begin(), fields.end(), [](const auto& f) { return f.second.Empty(); });
  }
  // The field of a structure by name; an empty text when it has none.
  const Node& Field(std::string_view name) const {
    static const Node none;
    for (const auto& [n, value] : fields)
      if (n == name) return value;
    return none;
  }
};

// The value as exiftool writes it; `nested` inside a list or structure, where "|" escapes.
inline std::string Serialise(const Node& node, bool nested = false) {
  if (node.kind == Node::kText) {
    if (!nested) return node.text;
    std::string out;
    for (char c : node.text) {
      if (c == ',' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|') out += '|';
      out += c;
    }
    return out;
  }
  std::string out;
  if (node.kind == Node::kList) {
    for (const Node& item : node.items) out += (out.empty() ? "" : ",") + Serialise(item, true);
    return "[" + out + "]";
  }
  std::vector<std::pair<std::string, Node>> fields = node.fields;
  std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, value] : fields)
    if (!value.Empty()) out += (out.empty() ? "" : ",") + name + "=" + Serialise(value, true);
  return "{" + out + "}";
}

namespace detail {

inline Node ParseNested(std::string_view s, size_t& at);

inline std::string ParseText(std::string_view s, size_t& at, std::string_view ends) {
  std::string out;
  while (at < s.size() && ends.find(s[at]) == std::string_view::npos) {
    if (s[at] == '|' && at + 1 < s.size()) ++at;
    out += s[at++];
  }
  return out;
}

inline Node ParseNested(std::string_view s, size_t& at) {
  if (at < s.size() && s[at] == '[') {
    Node list = Node::List({});
    for (++at; at < s.size() && s[at] != ']';) {
      list.items.push_back(ParseNested(s, at));
      if (at < s.size() && s[at] == ',') ++at;
    }
    ++at;
    return list;
  }
  if (at < s.size() && s[at] == '{') {
    Node structure = Node::Structure({});
    for (++at; at < s.size() && s[at] != '}';) {
      std::string name = ParseText(s, at, "=");
      ++at;
      structure.fields.emplace_back(std::move(name), ParseNested(s, at));
      if (at < s.size() && s[at] == ',') ++at;
    }
    ++at;
    return structure;
  }
  return Node::Text(ParseText(s, at, ",]}"));
}

}  // namespace detail

// Takes a value in exiftool's form apart; a value that starts with neither "[" nor "{" is text.
inline Node Parse(std::string_view value) {
  if (value.empty() || (value[0] != '[' && value[0] != '{')) return Node::Text(std::string(value));
  size_t at = 0;
  return detail::ParseNested(value, at);
}

// One row of a table: exiftool's "Group:Tag", the value, and the field of ours that holds it.
template <class Field>
struct Row {
  const char* tag;
  const char* value;
  Field field;
};

// Lines of an argument file that make exiftool write every row: a list one line an item (exiftool
// takes a list in brackets as one text), anything else on one line; each tag with "#", so that
// exiftool takes the value as it stands rather than as text to convert.
template <class Field>
std::string Arguments(const std::vector<Row<Field>>& rows) {
  std::string args;
  for (const Row<Field>& row : rows) {
    const std::string head = "-" + std::string(row.tag) + "#=";
    const Node value = Parse(row.value);
    if (value.kind != Node::kList) {
      args += head + row.value + "\n";
      continue;
    }
    for (const Node& item : value.items) args += head + Serialise(item) + "\n";
  }
  return args;
}

// exiftool's reading of a file: "Group:Tag" to the value in exiftool's form, for the tags the
// options select (such as "-XMP:all").
inline std::map<std::string, std::string> Values(const std::string& path, const std::string& options) {
  const auto r = vltest::Run("exiftool -args -struct -n -G1 " + options + " " + vltest::Quote(path), false);
  EXPECT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::string> values;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (line.size() > 1 && line[0] == '-' && equals != std::string::npos)
      values[line.substr(1, equals - 1)] = line.substr(equals + 1);
  }
  return values;
}

// Each row's value against exiftool's reading of a file.
template <class Field>
void ExpectListed(const std::vector<Row<Field>>& rows, const std::map<std::string, std::string>& values) {
  for (const Row<Field>& row : rows) {
    const auto it = values.find(row.tag);
    EXPECT_EQ(it == values.end() ? std::string("(not listed)") : it->second, row.value) << row.tag;
  }
}

}  // namespace exiftool
