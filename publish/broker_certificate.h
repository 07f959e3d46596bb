// SPDX-License-Identifier: Apache-2.0
#pragma once
// What is wrong with the broker's TLS certificate, found with a connection
// of our own after a failed handshake (libmosquitto names no reason): a
// certificate for another host, or from a CA not trusted here, is a
// setting to fix, not a broker to wait for.
#include <atomic>
#include <optional>
#include <string>

namespace publish {

struct TlsCheck {
  std::string host;
  int port = 8883;
  std::string caFile, certFile, keyFile;         // empty caFile: the system's CAs
  const std::atomic<bool>* abandoned = nullptr;  // ends the check at once
};

struct CertificateProblem {
  std::string text;      // "the broker's certificate is for broker.other, not 127.0.0.1"
  bool lasting = false;  // trying again does not change it
};

// Null when the broker shows no certificate, or one that checks out
// (then the handshake failed for another reason).
std::optional<CertificateProblem> BrokerCertificateProblem(const TlsCheck& check);

}  // namespace publish
