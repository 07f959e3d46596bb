// SPDX-License-Identifier: Apache-2.0
#include "publish/broker_certificate.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

namespace publish {

namespace {

using Steady = std::chrono::steady_clock;
// Makes a TLS connection to the broker just to read its certificate, then verifies that
// certificate in a separate step and puts the failure into words. BrokerCertificateProblem sets
// one deadline, which ConnectTo and the handshake loop share through WaitFor; WaitFor also watches
// the caller's abandon flag. The handshake accepts whatever certificate is shown, and the verdict
// comes from an explicit check of the chain and of the host name or address. Without a connection
// or a certificate the result is empty.
constexpr auto kCheckLimit = std::chrono::seconds(5);
constexpr int kLookMs = 100;  // how soon an abandon request is seen

bool IsAddress(const std::string& host) {
  unsigned char buffer[16];
  return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Waits for the socket in short steps; false at the deadline or when abandoned.
bool WaitFor(int fd, short events, Steady::time_point until, const TlsCheck& check) {
  for (;;) {
    if (check.abandoned && check.abandoned->load()) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    // With 3000 ms left the poll lasts at most 100 ms, with 40 ms left at most 40. A poll that
    // runs out or is interrupted goes round again, to look at the flag and the deadline.
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kLookMs)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Tries the resolved addresses in turn, with one deadline for them together, and returns the first
// connected socket, non-blocking and owned by the caller, or -1.
int ConnectTo(const TlsCheck& check, Steady::time_point until) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(check.host.c_str(), std::to_string(check.port).c_str(), &hints, &found) != 0)
    return -1;
  int fd = -1;
  for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    int soError = errno;
    // Writable only means that the attempt has ended; SO_ERROR tells how, 0 being connected. When
    // the wait itself gave up, soError is still EINPROGRESS and the socket is closed below.
    if (soError == EINPROGRESS && WaitFor(fd, POLLOUT, until, check)) {
      socklen_t len = sizeof soError;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    }
    if (soError != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

std::string Text(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                     static_cast<std::size_t>(ASN1_STRING_length(s)));
}

std::string CommonName(const X509_NAME* name) {
  const int i = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (i < 0) return "(no name)";
  return Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
}

// The names a certificate is for: its DNS names and addresses, else its common name.
std::string NamesOf(X509* cert) {
  std::string names;
  // Null when the certificate has no such extension, which leaves names empty and falls back to
  // the common name.
  auto* alt =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; alt && i < sk_GENERAL_NAME_num(alt); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(alt, i);
    std::string one;
    if (n->type == GEN_DNS) {
      one = Text(n->d.dNSName);
    } else if (n->type == GEN_IPADD) {
      const int len = ASN1_STRING_length(n->d.iPAddress);
      char text[INET6_ADDRSTRLEN] = {};
      if (len == 4 || len == 16)
        ::inet_ntop(len == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(n->d.iPAddress), text,
                    sizeof text);
      one = text;
    }
    // Entries of other types, and addresses that are neither 4 nor 16 bytes long, leave nothing to
    // list.
    if (one.empty()) continue;
    names += (names.empty() ? "" : ", ") + one;
  }
  GENERAL_NAMES_free(alt);
  return names.empty() ? CommonName(X509_get_subject_name(cert)) : names;
}

// Makes an OpenSSL free function the deleter of a unique_ptr, so that the early returns below
// release their objects too.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

}  // namespace

std::optional<CertificateProblem> BrokerCertificateProblem(const TlsCheck& check) {
  const auto until = Steady::now() + kCheckLimit;
  const int fd = ConnectTo(check, until);
  if (fd < 0) return std::nullopt;
  Owned<SSL_CTX, SSL_CTX_free> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) {
    ::close(fd);
    return std::nullopt;
  }
  // Accept any certificate here: the point is to see it and check it below.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  if (!check.certFile.empty()) {
    SSL_CTX_use_certificate_chain_file(ctx.get(), check.certFile.c_str());
    SSL_CTX_use_PrivateKey_file(ctx.get(), check.keyFile.c_str(), SSL_FILETYPE_PEM);
  }
  Owned<SSL, SSL_free> ssl(SSL_new(ctx.get()));
  SSL_set_fd(ssl.get(), fd);
  if (!IsAddress(check.host)) SSL_set_tlsext_host_name(ssl.get(), check.host.c_str());
  for (;;) {
    const int r = SSL_connect(ssl.get());
    if (r == 1) break;
    const int e = SSL_get_error(ssl.get(), r);
    if (e == SSL_ERROR_WANT_READ && WaitFor(fd, POLLIN, until, check)) continue;
    if (e == SSL_ERROR_WANT_WRITE && WaitFor(fd, POLLOUT, until, check)) continue;
    break;  // what arrived so far may hold the certificate all the same
  }
  ERR_clear_error();
  // This call adds a reference, which leaf releases. The chain is only borrowed from ssl, so ssl
  // must outlive the verification.
  Owned<X509, X509_free> leaf(SSL_get1_peer_certificate(ssl.get()));
  STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl.get());

  std::optional<CertificateProblem> problem;
  if (leaf) {
    Owned<X509_STORE, X509_STORE_free> store(X509_STORE_new());
    if (check.caFile.empty())
      X509_STORE_load_locations(store.get(), nullptr, "/etc/ssl/certs");
    else
      X509_STORE_load_locations(store.get(), check.caFile.c_str(), nullptr);
    Owned<X509_STORE_CTX, X509_STORE_CTX_free> verify(X509_STORE_CTX_new());
    X509_STORE_CTX_init(verify.get(), store.get(), leaf.get(), chain);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(verify.get());
    // The host becomes part of what X509_verify_cert checks, so a certificate from an accepted CA
    // but for another host fails with a mismatch code.
    if (IsAddress(check.host))
      X509_VERIFY_PARAM_set1_ip_asc(param, check.host.c_str());
    else
      X509_VERIFY_PARAM_set1_host(param, check.host.c_str(), 0);
    if (X509_verify_cert(verify.get()) != 1) {
      const int error = X509_STORE_CTX_get_error(verify.get());
      const std::string trusted =
          check.caFile.empty() ? "the system's CAs" : "the CA in " + check.caFile;
      switch (error) {
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
          problem = {
              "the broker's certificate is for " + NamesOf(leaf.get()) + ", not " + check.host,
              true};
          break;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
          problem = {"the broker's certificate is issued by " +
                         CommonName(X509_get_issuer_name(leaf.get())) + ", not by " + trusted,
                     true};
          break;
        // An expired certificate, for one, ends up here: it is not marked as lasting, since the
        // broker may get a new one while the settings stay as they are.
        default:
          problem = {std::string("the broker's certificate is not accepted: ") +
                         X509_verify_cert_error_string(error),
                     false};
      }
    }
  }
  // Freed before the descriptor it uses is closed; SSL_set_fd leaves the closing to the caller.
  ssl.reset();
  ::close(fd);
  return problem;
}

}  // namespace publish
