/*
 * Makes a throwaway certificate authority by running the openssl program, then signs server
 * certificates with its key. Keys, requests and certificates are all files in one directory per
 * authority. Issued paths are therefore valid only while the authority object lives.
 */
#include "tests/support/test_authority.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace tests {
namespace {

void openssl(const std::vector<std::string>& arguments) {
  // The path is absolute because run_child uses execve, which does not search PATH. No shell is
  // involved, so a name with spaces needs no quoting.
  std::vector<std::string> argv = {"/usr/bin/openssl"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto out = run_child(argv, {}, std::chrono::seconds(30));
  if (out.status != 0) throw std::runtime_error("openssl failed: " + out.err);
}

// -nodes leaves the key unencrypted, so openssl does not ask for a passphrase.
std::vector<std::string> new_ec_key() { return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"}; }

}  // namespace

TestAuthority::TestAuthority(std::string name) {
  // Tells authorities of one process apart: with process id 4242 the second directory ends in
  // "4242-1".
  static int made = 0;
  directory_ = std::filesystem::temp_directory_path() /
               ("quillora-authority-" + std::to_string(getpid()) + "-" + std::to_string(made++));
  std::filesystem::create_directories(directory_);
  certificate_ = directory_ / "authority.pem";
  key_ = directory_ / "authority.key";
  // With -x509, req writes a self-signed certificate instead of a signing request. CA:TRUE and
  // keyCertSign below let verifiers accept it as an issuer.
  auto arguments = std::vector<std::string>{"req", "-x509"};
  for (auto& option : new_ec_key()) arguments.push_back(option);
  for (const auto& option : std::vector<std::string>{
           "-keyout", key_.string(), "-out", certificate_.string(), "-days", "2", "-subj", "/CN=" + name, "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
    arguments.push_back(option);
  openssl(arguments);
}

TestAuthority::~TestAuthority() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

ServerCertificate TestAuthority::issue() {
  // The first call uses "server-0" for its four files and the next "server-1", so earlier
  // certificates stay intact.
  const auto stem = directory_ / ("server-" + std::to_string(issued_++));
  ServerCertificate issued{stem.string() + ".pem", stem.string() + ".key"};
  const auto request = stem.string() + ".csr";
  const auto extensions = stem.string() + ".ext";
  std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                               "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
  auto arguments = std::vector<std::string>{"req"};
  for (auto& option : new_ec_key()) arguments.push_back(option);
  for (const auto& option : std::vector<std::string>{"-keyout", issued.key.string(), "-out", request, "-subj", "/CN=127.0.0.1"})
    arguments.push_back(option);
  openssl(arguments);
  // The extensions are passed at signing, because the request carries none of them.
  openssl({"x509", "-req", "-in", request, "-CA", certificate_.string(), "-CAkey", key_.string(), "-CAcreateserial",
           "-out", issued.certificate.string(), "-days", "2", "-extfile", extensions});
  return issued;
}

}  // namespace tests
