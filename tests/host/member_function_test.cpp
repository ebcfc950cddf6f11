// A method, or a property with arguments, is a function the script reads off the object and then
// calls: the function carries what the call needs to know about its member (whether one more
// argument writes it, the name the script wrote), also when the script keeps it and calls it later.
#include <gtest/gtest.h>

#include "tests/host/registered_host_test.h"

namespace {

using HostMemberFunction = vltest::RegisteredHostTest;

TEST_F(HostMemberFunction, OneArgumentMoreThanTheGetTakesWritesTheMember) {
  const auto r = fx.Script(Create() + R"(
m.NewImage(3, 3, 'FFFFFF');
var px = m.Pixel, ta = m.transparentarray;   // kept, and called later
px(1, 1, '102030');
ta(4, 17);
m.Pixel(2, 0, 'A0B0C0');
WScript.Echo(px(1, 1), m.Pixel(1, 1), px(2, 0), m.Pixel(0, 0), ta(4), m.TransparentArray(4));
try { ta(1, 2, 3); } catch (e) { WScript.Echo(e.message); }
try { m.ClearSelection(1); } catch (e) { WScript.Echo(e.message); }
)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "102030 102030 A0B0C0 FFFFFF 17 17\n"
                   "Invalid number of parameters: TransparentArray\n"
                   "Invalid number of parameters: ClearSelection\n");
}

// A call refused before the member runs names the member as the script wrote it; one the member
// refuses, as the interface declares it.
TEST_F(HostMemberFunction, AFailedCallNamesItsMember) {
  const std::string at = fx.dir().file("script.js") + ":";
  const struct {
    std::string script;
    std::string err;
  } cases[] = {
      {Create() + "m.rotate({});\n",
       at + "2: " + vltest::ProgId() + ".rotate: This JavaScript value cannot be passed to an automation object\n"},
      {Create() + "var read = m.readfile;\n\nread('missing.jpg');\n",
       at + "4: " + vltest::ProgId() + ".ReadFile: File not found: missing.jpg\n"},
  };
  for (const auto& c : cases) {
    const auto r = fx.Script(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
  }
}

}  // namespace
