// A test whose scripts run against the deliverable registered in the fixture's own registry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/host/host_fixture.h"

namespace vltest {

class RegisteredHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(fx.Register().status, 0); }
  // The script's line that creates the object as `m`.
  static std::string Create() { return "var m = Server.CreateObject('" + ProgId() + "');\n"; }
  HostFixture fx;
};

}  // namespace vltest
