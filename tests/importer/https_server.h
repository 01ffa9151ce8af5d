// A small HTTPS server on the loopback address for tests: a self-signed certificate made
// when it starts (written to a file the client is told to trust), one connection at a
// time on a thread of its own, and an answer chosen by the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace talvo_test {

class HttpsServer {
 public:
  enum class Answer { file, notFound, oversized, stalled, redirectToHttp };

  // Starts the server; certificateFile receives the certificate to trust.
  explicit HttpsServer(const std::string& certificateFile) {
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key_);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                     std::pair{NID_key_usage, "digitalSignature,keyCertSign"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key_, EVP_sha256());
    if (std::FILE* out = std::fopen(certificateFile.c_str(), "w")) {
      PEM_write_X509(out, cert);
      std::fclose(out);
    }
    ssl_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ssl_, cert);
    SSL_CTX_use_PrivateKey(ssl_, key_);
    X509_free(cert);

    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~HttpsServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(ssl_);
    EVP_PKEY_free(key_);
  }

  int port() const { return port_; }
  std::string address() const { return "https://127.0.0.1:" + std::to_string(port_); }

  // What the next requests get; `body` is the file's text.
  void answer(Answer kind, std::string body = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    kind_ = kind;
    body_ = std::move(body);
  }
  int requests() const { return requests_; }

 private:
  // Waits for a socket to be readable or the server to stop; false when it stops.
  bool waitReadable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void serve() {
    while (waitReadable(listener_)) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      SSL* ssl = SSL_new(ssl_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1 && waitReadable(fd)) {
        char request[4096];
        const int got = SSL_read(ssl, request, sizeof request);
        if (got > 0) {
          ++requests_;
          respond(ssl, fd);
        }
      }
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ::close(fd);
    }
  }

  void respond(SSL* ssl, int fd) {
    Answer kind;
    std::string body;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      kind = kind_;
      body = body_;
    }
    auto send = [&](const std::string& text) { return SSL_write(ssl, text.data(), int(text.size())) > 0; };
    switch (kind) {
      case Answer::file:
        send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
        break;
      case Answer::notFound:
        send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        break;
      case Answer::redirectToHttp:
        send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(port_) +
             "/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
      case Answer::oversized: {
        // No length announced, and more than any version file: the client must stop it.
        if (!send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) break;
        const std::string block(64 * 1024, 'x');
        for (int i = 0; i < 64 && !stop_; ++i)
          if (!send(block)) break;
        break;
      }
      case Answer::stalled:
        // Headers and nothing more, until the client gives up.
        send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n");
        while (waitReadable(fd)) {
          char byte;
          if (SSL_read(ssl, &byte, 1) <= 0) break;
        }
        break;
    }
  }

  EVP_PKEY* key_ = nullptr;
  SSL_CTX* ssl_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  Answer kind_ = Answer::notFound;
  std::string body_;
};

}  // namespace talvo_test
