#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs a program given by its full path with its output discarded; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& words);

// Certificates for FTP over TLS made in `folder` by openssl: an authority (ca.pem) and, signed
// by it, server.pem/server.key for 127.0.0.1 and wrong-name.pem/wrong-name.key for another
// host, expired.pem/expired.key for 127.0.0.1 but out of date; untrusted.pem/untrusted.key is
// for 127.0.0.1 but signed by an authority of its own.
bool MakeTestCertificates(const std::filesystem::path& folder);
