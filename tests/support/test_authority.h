// A certificate authority made with openssl for one test process, and the server certificates it
// signs (for 127.0.0.1 and localhost), in a temporary directory removed with it. A program trusts
// it through "SSL_CERT_FILE".
//
//   tests::TestAuthority authority;
//   setenv("SSL_CERT_FILE", authority.certificate().c_str(), 1);
//   tests::HttpServer server(authority.issue());
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/http_server.h"

namespace tests {

class TestAuthority {
 public:
  // Makes the authority's key and self-signed certificate; throws when openssl fails.
  explicit TestAuthority(std::string name = "Quillora test authority");
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // The authority's certificate, PEM.
  [[nodiscard]] const std::filesystem::path& certificate() const { return certificate_; }
  // A new server key and certificate for 127.0.0.1 and localhost, signed by the authority.
  [[nodiscard]] ServerCertificate issue();

 private:
  std::filesystem::path directory_;
  std::filesystem::path certificate_;
  std::filesystem::path key_;
  int issued_ = 0;
};

}  // namespace tests
