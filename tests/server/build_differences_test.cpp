// The 32-bit library's own declarations reach the members they name, whenever their families
// join the table.
#include <gtest/gtest.h>

#include "server/build_differences.h"
#include "server/manage.h"
#include "server/typelib.h"

namespace vl::server {
namespace {

// ManageTable t wraps the table, and each Get or Property call below adds one member to it; in the
// 64-bit build the table keeps them in the order they were added.
TEST(BuildDifferences, ThirtyTwoBitDeclarationsOfTheMembersThere) {
  com::DispatchTable table(Identity().manageInterface, Identity().progId);
  ManageTable t(table);
  t.Get(u"Version", 0x200, [](TManage&) { return WideString(u"v"); });
  t.Property(
      u"IPTCAOCreator", 0x170, [](TManage&, int32_t, int32_t) { return WideString(); },
      [](TManage&, int32_t, int32_t, const WideString&) {}, {u"AOIndex", u"CreatorIndex"});
  t.Get(u"PLUSModelReleaseIDCount", 0x1cd, [](TManage&) { return int32_t(0); });
  t.Get(u"IPTCMaxAvailHeight", 0x1ae, [](TManage&) { return int32_t(0); });
  // Runs after all four members are in the table, so its declarations find them. The two branches
  // below show that it reorders members and changes flags only in the 32-bit build.
  DeclareBuildDifferences(table);
  std::vector<std::u16string> order;
  // Names are collected by index, from 0 upwards, so the comparisons check the order as well as
  // which names are present.
  for (size_t i = 0; i < table.size(); ++i) order.emplace_back(table.desc(i).name);
  // Looks up the property's descriptor by its position in the collected order, so the put-value
  // flags can be checked in either build.
  const com::MemberDesc& creator = table.desc(size_t(std::find(order.begin(), order.end(), u"IPTCAOCreator") - order.begin()));
  if (kIs64BitBuild) {
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Version", u"IPTCAOCreator", u"PLUSModelReleaseIDCount", u"IPTCMaxAvailHeight"}));
    EXPECT_EQ(creator.putValueFlags, com::kParamIn);
  } else {
    // The three getters and the property end up in this order, and the property's put value is
    // marked as out and return value rather than plain input.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"IPTCMaxAvailHeight", u"PLUSModelReleaseIDCount", u"Version", u"IPTCAOCreator"}));
    EXPECT_EQ(creator.putValueFlags, com::kParamOut | com::kParamRetval);
  }
}

}  // namespace
}  // namespace vl::server
