// What tells the two libraries apart, checked on the library of this build: every row says what
// Velmora64 and what Velmora32 have, and the test finds this build's side (and, where the two
// differ, not the other's) in what velmora-regsvr lists and registers and in what scripts see.
// A row whose member the library does not have yet is passed over and named in the output; it
// holds as soon as its member joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "server/build_differences.h"
#include "tests/host/host_fixture.h"

namespace {

constexpr bool kIs64 = VELMORA_BITS == 64;

struct Row {
  const char* what;
  const char* member;  // the member whose line holds the text; none for the library's own lines
  std::string in64, in32;
};

const std::vector<Row>& ListingRows() {
  static const std::vector<Row> rows = {
      // Identities.
      {"type library", nullptr, "library Velmora64 {9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B} 8.5 \"Velmora Library\"\n",
       "library Velmora32 {4584DC80-FFBB-11D5-B309-0010B5407FD1} 8.5 \"Velmora Library\"\n"},
      {"IManage", nullptr, "\ninterface IManage {09C86E7A-DAA8-44EC-A95E-02368A42E0ED} (",
       "\ninterface IManage {4584DC81-FFBB-11D5-B309-0010B5407FD1} ("},
      {"Manage", nullptr,
       "\nclass Manage {56166B4F-2C4B-48F9-856C-4D66EC3C39B8} creatable, interface {09C86E7A-DAA8-44EC-A95E-02368A42E0ED}\n",
       "\nclass Manage {4584DC83-FFBB-11D5-B309-0010B5407FD1} creatable, interface {4584DC81-FFBB-11D5-B309-0010B5407FD1}\n"},
      {"TxGIFDisposeMethod", nullptr, "\nenum TxGIFDisposeMethod {EAFF679F-80B7-4B57-896C-A12CA8D8BEB3}\n",
       "\nenum TxGIFDisposeMethod {11928C8A-0E88-4DB7-9631-C4A67974541C}\n"},
      // The identifiers both share.
      {"IFontList", nullptr, "\ninterface IFontList {EFB45DF3-2434-40B0-AE2E-9733970B4B16} (", "\ninterface IFontList {EFB45DF3-2434-40B0-AE2E-9733970B4B16} ("},
      {"FontList", nullptr, "\nclass FontList {AE7ABC2C-265F-463A-BD1B-727BE5896B2B}, interface {EFB45DF3-2434-40B0-AE2E-9733970B4B16}\n",
       "\nclass FontList {AE7ABC2C-265F-463A-BD1B-727BE5896B2B}, interface {EFB45DF3-2434-40B0-AE2E-9733970B4B16}\n"},
      {"IFileList", nullptr, "\ninterface IFileList {6452EEF4-AC31-41F8-863A-394B6F9BCE6E} (", "\ninterface IFileList {6452EEF4-AC31-41F8-863A-394B6F9BCE6E} ("},
      {"FileList", nullptr, "\nclass FileList {779F6CEC-D714-41F1-9E35-1E2DF4524372}, interface {6452EEF4-AC31-41F8-863A-394B6F9BCE6E}\n",
       "\nclass FileList {779F6CEC-D714-41F1-9E35-1E2DF4524372}, interface {6452EEF4-AC31-41F8-863A-394B6F9BCE6E}\n"},
      {"TxPenStyle", nullptr, "\nenum TxPenStyle {116D9460-FB05-11D5-B309-0010B5407FD1}\n", "\nenum TxPenStyle {116D9460-FB05-11D5-B309-0010B5407FD1}\n"},
      {"TxFillStyle", nullptr, "\nenum TxFillStyle {116D9461-FB05-11D5-B309-0010B5407FD1}\n", "\nenum TxFillStyle {116D9461-FB05-11D5-B309-0010B5407FD1}\n"},
      {"TxowMode", nullptr, "\nenum TxowMode {F97D4009-8BC9-4759-B9E3-F5E39B74F420}\n", "\nenum TxowMode {F97D4009-8BC9-4759-B9E3-F5E39B74F420}\n"},
      {"TxFilterType", nullptr, "\nenum TxFilterType {5DBB47D9-D52F-4F6A-9C99-010032836B44}\n", "\nenum TxFilterType {5DBB47D9-D52F-4F6A-9C99-010032836B44}\n"},
      {"TxCompressionType", nullptr, "\nenum TxCompressionType {112E93D5-CED5-4A72-9265-BAF7EDBA06E9}\n", "\nenum TxCompressionType {112E93D5-CED5-4A72-9265-BAF7EDBA06E9}\n"},
      {"TxJustifyType", nullptr, "\nenum TxJustifyType {A0859216-D1B0-4A58-A208-E5DD4F8E683C}\n", "\nenum TxJustifyType {A0859216-D1B0-4A58-A208-E5DD4F8E683C}\n"},
      {"TxSortType", nullptr, "\nenum TxSortType {6FBE6700-0C28-4ADE-8B8B-5FE28E2DF341}\n", "\nenum TxSortType {6FBE6700-0C28-4ADE-8B8B-5FE28E2DF341}\n"},
      // Handles: 64-bit integers in one library, 32-bit in the other; PalHandle 32-bit in both.
      {"BmpHandle", "BmpHandle", "\t0x49\tget/put\t() -> int64\n", "\t0x49\tget/put\t() -> long\n"},
      {"AlphaHDC", "AlphaHDC", "\t0x141\tget/put\t() -> int64\n", "\t0x141\tget/put\t() -> long\n"},
      {"MergeBackHDC", "MergeBackHDC", "\t0xa4\tmethod\t(int64 Handle, ", "\t0xa4\tmethod\t(long Handle, "},
      {"MergeFrontHDC", "MergeFrontHDC", "\t0xa5\tmethod\t(int64 Handle, ", "\t0xa5\tmethod\t(long Handle, "},
      {"PalHandle", "PalHandle", "\t0x4a\tget/put\t() -> long\n", "\t0x4a\tget/put\t() -> long\n"},
      // The PLUS release entries: eleven, the gets and puts counted apart, at other dispids.
      {"PLUSModelReleaseID", "PLUSModelReleaseID", "\t0x1d0\tget/put\t", "\t0x1d6\tget/put\t"},
      {"PLUSModelReleaseStatus", "PLUSModelReleaseStatus", "\t0x1d1\tget/put\t", "\t0x1d0\tget/put\t"},
      {"PLUSPropertyReleaseIDCount", "PLUSPropertyReleaseIDCount", "\t0x1d2\tget\t", "\t0x1d1\tget\t"},
      {"PLUSPropertyReleaseIDClear", "PLUSPropertyReleaseIDClear", "\t0x1d3\tmethod\t", "\t0x1d2\tmethod\t"},
      {"PLUSPropertyReleaseIDAdd", "PLUSPropertyReleaseIDAdd", "\t0x1d4\tmethod\t", "\t0x1d3\tmethod\t"},
      {"PLUSPropertyReleaseID", "PLUSPropertyReleaseID", "\t0x1d5\tget/put\t", "\t0x1d4\tget/put\t"},
      {"PLUSPropertyReleaseStatus", "PLUSPropertyReleaseStatus", "\t0x1d6\tget/put\t", "\t0x1d5\tget/put\t"},
      // IPTCAOCreator's put declares its value out and retval in the 32-bit library.
      {"IPTCAOCreator put", "IPTCAOCreator", "\t0x170\tget/put\t(long AOIndex, long CreatorIndex) -> BSTR\n",
       "\t0x170\tget/put\t(long AOIndex, long CreatorIndex) -> BSTR; put value [out, retval]\n"},
  };
  return rows;
}

// Rows of the registry the library writes.
const std::vector<Row>& RegistryRows() {
  static const std::vector<Row> rows = {
      {"ProgID", nullptr, "\n[HKEY_CLASSES_ROOT\\Velmora64.Manage\\Clsid]\n@=\"{56166B4F-2C4B-48F9-856C-4D66EC3C39B8}\"\n",
       "\n[HKEY_CLASSES_ROOT\\Velmora32.Manage\\Clsid]\n@=\"{4584DC83-FFBB-11D5-B309-0010B5407FD1}\"\n"},
      {"class's ProgID", nullptr, "\n[HKEY_CLASSES_ROOT\\CLSID\\{56166B4F-2C4B-48F9-856C-4D66EC3C39B8}\\ProgID]\n@=\"Velmora64.Manage\"\n",
       "\n[HKEY_CLASSES_ROOT\\CLSID\\{4584DC83-FFBB-11D5-B309-0010B5407FD1}\\ProgID]\n@=\"Velmora32.Manage\"\n"},
      {"class's type library", nullptr, "\\TypeLib]\n@=\"{9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B}\"\n",
       "\\TypeLib]\n@=\"{4584DC80-FFBB-11D5-B309-0010B5407FD1}\"\n"},
  };
  return rows;
}

// Rows of what scripts see: a statement, and what it prints (or the error it raises) in each
// library. The XMP text lists of IPTC Core are of the wide-string kind in the 32-bit library, with
// its message.
struct ScriptRow {
  const char* what;
  const char* member;
  const char* statement;
  std::string in64, in32;
};

const std::vector<ScriptRow>& ScriptRows() {
  static const std::vector<ScriptRow> rows = {
      {"Version", "Version", "m.Version", "Velmora 8.5 (64 bit)", "Velmora 8.5 (32 bit)"},
      {"scene insert outside", "FFO_SceneInsert", "m.FFO_SceneInsert(3, 'x')", "List index out of bounds (3)", "Index out of range."},
      {"scene delete outside", "FFO_SceneDelete", "m.FFO_SceneDelete(0)", "List index out of bounds (0)", "Index out of range."},
      {"subject code insert outside", "FFO_SubjectCodeInsert", "m.FFO_SubjectCodeInsert(-1, 'x')",
       "List index out of bounds (-1)", "Index out of range."},
      {"subject code delete outside", "FFO_SubjectCodeDelete", "m.FFO_SubjectCodeDelete(2)", "List index out of bounds (2)",
       "Index out of range."},
  };
  return rows;
}

// The lines of one member in a listing, with their ends.
std::string MemberLine(const std::string& listing, const std::string& member) {
  const size_t at = listing.find("\n  " + member + "\t");
  if (at == std::string::npos) return "";
  return listing.substr(at + 1, listing.find('\n', at + 1) - at);
}

// Checks the rows against a text; rows whose member is missing are collected.
void CheckRows(const std::vector<Row>& rows, const std::string& text, const std::string& listing,
               std::vector<std::string>& waiting) {
  for (const Row& r : rows) {
    std::string where = text;
    if (r.member) {
      where = MemberLine(listing, r.member);
      if (where.empty()) {
        waiting.push_back(r.member);
        continue;
      }
    }
    const std::string& ours = kIs64 ? r.in64 : r.in32;
    const std::string& theirs = kIs64 ? r.in32 : r.in64;
    EXPECT_NE(where.find(ours), std::string::npos) << r.what << ": " << where;
    if (theirs != ours) {
      EXPECT_EQ(where.find(theirs), std::string::npos) << r.what << ": " << where;
    }
  }
}

// Every member of the table is built, so a row whose member is missing is a fault.
void ReportWaiting(const std::vector<std::string>& waiting) {
  if (waiting.empty()) return;
  std::string names;
  for (const std::string& w : waiting) names += " " + w;
  ADD_FAILURE() << "rows of members the library does not have:" << names;
}

// The members of IManage in the order the listing gives them, with their kinds.
std::vector<std::pair<std::string, std::string>> ManageMembers(const std::string& listing) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(listing.substr(listing.find("\ninterface IManage ") + 1));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
    std::istringstream fields(line.substr(2));
    std::string name, dispid, kind;
    std::getline(fields, name, '\t');
    std::getline(fields, dispid, '\t');
    std::getline(fields, kind, '\t');
    out.emplace_back(name, kind);
  }
  return out;
}

}  // namespace

class BuildDifferences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fx.Register().status, 0);
    const auto r = fx.Register("--list");
    ASSERT_EQ(r.status, 0) << r.err;
    listing = r.out;
  }
  vltest::HostFixture fx;
  std::string listing;
};

TEST_F(BuildDifferences, TypeLibraryAndRegistration) {
  std::vector<std::string> waiting;
  CheckRows(ListingRows(), listing, listing, waiting);
  const auto registry = vltest::ReadBytes(fx.registry());
  CheckRows(RegistryRows(), std::string(registry.begin(), registry.end()), listing, waiting);
  ReportWaiting(waiting);
}

TEST_F(BuildDifferences, WhatScriptsSee) {
  std::string script = "var m = Server.CreateObject('" + vltest::ProgId() + "');\n";
  for (const ScriptRow& r : ScriptRows())
    script += std::string("if (!('") + r.member + "' in m)) WScript.Echo('absent');\nelse try { WScript.Echo(" +
              r.statement + "); } catch (e) { WScript.Echo(e.message); }\n";
  const auto run = fx.Script(script);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream out(run.out);
  std::vector<std::string> waiting;
  for (const ScriptRow& r : ScriptRows()) {
    std::string line;
    std::getline(out, line);
    if (line == "absent") {
      waiting.push_back(r.member);
      continue;
    }
    EXPECT_EQ(line, kIs64 ? r.in64 : r.in32) << r.what;
  }
  ReportWaiting(waiting);
}

TEST_F(BuildDifferences, MembersAtOtherPositionsInTheThirtyTwoBitTable) {
  const auto members = ManageMembers(listing);
  ASSERT_FALSE(members.empty());
  std::vector<std::string> present;
  size_t entries = 0;
  for (const std::u16string_view name : vl::server::kMembersFirstIn32Bit) {
    const std::string n(name.begin(), name.end());
    const auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == n; });
    if (it == members.end()) continue;
    present.push_back(n);
    entries += it->second == "get/put" ? 2 : 1;
  }
  // The 32-bit library lists them first, in their order; so each stands elsewhere in the 64-bit
  // library, which lists its other members first.
  for (size_t i = 0; i < present.size(); ++i) {
    const auto at = size_t(std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == present[i]; }) -
                           members.begin());
    if (kIs64) {
      EXPECT_NE(at, i) << present[i];
    } else {
      EXPECT_EQ(at, i) << present[i];
    }
  }
  if (kIs64) {
    EXPECT_EQ(std::count(present.begin(), present.end(), members.front().first), 0);
  }
  EXPECT_EQ(present.size(), vl::server::kMembersFirstIn32Bit.size());
  EXPECT_EQ(entries, 72u);
}
