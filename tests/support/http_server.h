// A loopback HTTP or HTTPS server on a port it picks, running on its own thread until destroyed.
//
//   tests::HttpServer server;
//   server.handle("/", [](auto&, auto& res) { res.set_content("<p>hi</p>", "text/html"); });
//   server.start();
//   load(server.url("/"));
//
//   tests::HttpServer secure(authority.issue());   // HTTPS with a certificate of a test authority
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

namespace tests {

// A server certificate and its private key, PEM files.
struct ServerCertificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

class HttpServer {
 public:
  HttpServer();
  // An HTTPS server presenting `certificate`.
  explicit HttpServer(const ServerCertificate& certificate);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Answers GET requests of `path` with `handler` (register before start()).
  void handle(const std::string& path, httplib::Server::Handler handler);
  // Answers GET requests of `path` with `body` of `content_type`.
  void serve(const std::string& path, std::string body, std::string content_type = "text/html");

  httplib::Server& server() { return *server_; }

  // Binds 127.0.0.1 on a free port (or `port` when given) and starts serving. Returns false when
  // the port cannot be bound.
  bool start(int port = 0);
  void stop();

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string origin() const;
  [[nodiscard]] std::string url(std::string_view path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  std::thread thread_;
  int port_ = 0;
};

}  // namespace tests
