// A test suite that talks to the local HTTP and HTTPS servers: they start once for the suite,
// and the HTTP client trusts the authority that signed their certificates meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/net/http_client.h"
#include "tests/support/local_web_server.h"

namespace vltest {

template <class Base = ::testing::Test>
class WebServerSuite : public Base {
 public:
  static void SetUpTestSuite() {
    server_ = std::make_unique<LocalWebServer>();
    if (server_->started()) vl::net::SetCAFile(server_->caFile());
  }
  static void TearDownTestSuite() {
    vl::net::SetCAFile("");
    server_.reset();
  }

 protected:
  void SetUp() override {
    REQUIRE_WEB_SERVER(*server_);
    server_->ForgetRequests();
    Base::SetUp();
  }
  static const LocalWebServer& web() { return *server_; }

 private:
  static inline std::unique_ptr<LocalWebServer> server_;
};

}  // namespace vltest
