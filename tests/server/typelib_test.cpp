// The type information of the deliverable's three interfaces: every member is found by the
// dispid the interface gives it, in either build, wherever the build lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "server/typelib.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using namespace vl::com;

// One line of tests/data/server/interface_members.tsv (see its README).
struct DeclaredMember {
  std::string interfaceName;
  std::string name;
  std::string dispid;  // "0x15", "-0x4", "0x1d0/0x1d6" (64-bit/32-bit) or "-" (ours to choose)
  std::string kind;    // "get", "get/put" or "method"
};

std::vector<DeclaredMember> DeclaredMembers() {
  const std::string text = vltest::TextOf(vltest::ReadBytes(vltest::DataPath("server/interface_members.tsv")));
  std::vector<DeclaredMember> rows;
  size_t at = text.find('\n') + 1;  // past the header
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    std::vector<std::string> fields;
    for (size_t f = at; f <= end;) {
      const size_t tab = std::min(text.find('\t', f), end);
      fields.push_back(text.substr(f, tab - f));
      f = tab + 1;
    }
    EXPECT_EQ(fields.size(), 4u) << text.substr(at, end - at);
    if (fields.size() == 4) rows.push_back({fields[0], fields[1], fields[2], fields[3]});
    at = end + 1;
  }
  return rows;
}

// The dispid of this build, for a member whose dispid the interface fixes.
std::optional<DISPID> DispidOfThisBuild(const std::string& text) {
  if (text == "-") return std::nullopt;
  const size_t slash = text.find('/');
  const std::string own = slash == std::string::npos ? text
                          : kIs64BitBuild              ? text.substr(0, slash)
                                                       : text.substr(slash + 1);
  return DISPID(std::stol(own, nullptr, 16));
}

ITypeInfo* InterfaceInfo(const std::string& name) {
  const std::map<std::string, Guid> ids = {
      {"IManage", Identity().manageInterface}, {"IFontList", kFontListInterface}, {"IFileList", kFileListInterface}};
  ITypeInfo* info = nullptr;
  EXPECT_EQ(VelmoraTypeLibrary().GetTypeInfoOfGuid(ids.at(name), &info), S_OK) << name;
  return info;
}

// The dispid the build gave a member the interface leaves to us, by its place in the listing.
DISPID ListedDispid(ITypeInfo* info, const std::string& name) {
  TypeAttr attr;
  info->GetTypeAttr(&attr);
  for (uint32_t i = 0; i < attr.memberCount; ++i) {
    MemberDesc d;
    if (Succeeded(info->GetMemberDesc(i, &d)) && U8(d.name) == name) return d.dispid;
  }
  ADD_FAILURE() << name << " is not listed";
  return DISPID_UNKNOWN;
}

TEST(InterfaceMembers, EachIsFoundByItsDispidWithItsNameAndKind) {
  const std::vector<DeclaredMember> rows = DeclaredMembers();
  ASSERT_EQ(rows.size(), 496u);
  std::map<std::string, uint32_t> perInterface;
  for (const DeclaredMember& row : rows) {
    SCOPED_TRACE(row.interfaceName + "." + row.name);
    ITypeInfo* info = InterfaceInfo(row.interfaceName);
    ASSERT_NE(info, nullptr);
    const std::optional<DISPID> fixed = DispidOfThisBuild(row.dispid);
    const DISPID id = fixed ? *fixed : ListedDispid(info, row.name);
    MemberDesc d;
    ASSERT_EQ(info->GetMemberDescOfDispid(id, &d), S_OK);
    EXPECT_EQ(U8(d.name), row.name);
    EXPECT_EQ(d.dispid, id);
    EXPECT_EQ(MemberKindName(d.kinds), row.kind);
    ++perInterface[row.interfaceName];
  }
  // And nothing else: every member the build lists is one of these.
  EXPECT_EQ(perInterface.size(), 3u);
  for (const auto& [name, count] : perInterface) {
    TypeAttr attr;
    ASSERT_EQ(InterfaceInfo(name)->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.memberCount, count) << name;
  }
}

TEST(InterfaceMembers, ALookupAnswersWithTheListingsDescription) {
  for (const std::string name : {"IManage", "IFontList", "IFileList"}) {
    ITypeInfo* info = InterfaceInfo(name);
    TypeAttr attr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    for (uint32_t i = 0; i < attr.memberCount; ++i) {
      MemberDesc listed, found;
      ASSERT_EQ(info->GetMemberDesc(i, &listed), S_OK);
      ASSERT_EQ(info->GetMemberDescOfDispid(listed.dispid, &found), S_OK) << U8(listed.name);
      EXPECT_EQ(found.name, listed.name);
      EXPECT_EQ(found.kinds, listed.kinds) << U8(listed.name);
      EXPECT_EQ(found.paramCount, listed.paramCount) << U8(listed.name);
      EXPECT_EQ(found.optionalCount, listed.optionalCount) << U8(listed.name);
      EXPECT_EQ(found.paramTypes, listed.paramTypes) << U8(listed.name);
      EXPECT_EQ(found.paramNames, listed.paramNames) << U8(listed.name);
      EXPECT_EQ(found.resultType, listed.resultType) << U8(listed.name);
      // The 32-bit library declares IPTCAOCreator's put value as out and retval.
      EXPECT_EQ(found.putValueFlags, listed.putValueFlags) << U8(listed.name);
    }
  }
}

TEST(InterfaceMembers, ADispidTheInterfaceDoesNotGiveIsNotFound) {
  // Numbers no member of the interface has: gaps in IManage's numbering, the other collection's
  // members, the enumerator of the collections.
  const std::map<std::string, std::vector<DISPID>> unknown = {
      {"IManage", {0x0, 0x1, 0x7, 0x1D7, 0x1EA, DISPID_NEWENUM, DISPID_UNKNOWN, 0x7FFFFFFF}},
      {"IFontList", {0x2, 0x3, 0x4, 0x8, DISPID_UNKNOWN}},
      {"IFileList", {0x3, 0x5, 0x8, DISPID_UNKNOWN}},
  };
  for (const auto& [name, ids] : unknown) {
    ITypeInfo* info = InterfaceInfo(name);
    for (const DISPID id : ids) {
      MemberDesc d;
      EXPECT_EQ(info->GetMemberDescOfDispid(id, &d), TYPE_E_ELEMENTNOTFOUND) << name << " " << id;
      EXPECT_FALSE(FindMemberDesc(info, id, d)) << name << " " << id;
    }
  }
}

}  // namespace
}  // namespace vl::server
