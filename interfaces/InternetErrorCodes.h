#pragma once

#include <cstdint>

// The error codes an FTP connection reports, in the numbering of the system's internet API,
// so that the status log names them as users of that API know them.
namespace InternetError {
inline constexpr std::uint32_t FileNotFound = 2;
inline constexpr std::uint32_t PathNotFound = 3;
inline constexpr std::uint32_t AccessDenied = 5;
// The system codes whose texts name why an HTTP server refused a request.
inline constexpr std::uint32_t DataError = 23;
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t DiskFull = 112;
inline constexpr std::uint32_t LogonFailure = 1326;
inline constexpr std::uint32_t ServerFailure = 1359;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t Timeout = 12002;
// The server refused: its last response tells why.
inline constexpr std::uint32_t ExtendedError = 12003;
inline constexpr std::uint32_t InternalError = 12004;
// Abandoned at the caller's request.
inline constexpr std::uint32_t OperationCancelled = 12017;
inline constexpr std::uint32_t UnrecognizedScheme = 12006;
inline constexpr std::uint32_t NameNotResolved = 12007;
inline constexpr std::uint32_t IncorrectUserName = 12013;
inline constexpr std::uint32_t IncorrectPassword = 12014;
inline constexpr std::uint32_t LoginFailure = 12015;
inline constexpr std::uint32_t CannotConnect = 12029;
inline constexpr std::uint32_t ConnectionAborted = 12030;
inline constexpr std::uint32_t ConnectionReset = 12031;
// A server's certificate that has expired or is not yet valid, that was made out to another
// name, that no trusted authority issued, or that is wrong otherwise.
inline constexpr std::uint32_t CertificateDateInvalid = 12037;
inline constexpr std::uint32_t CertificateNameInvalid = 12038;
inline constexpr std::uint32_t UnknownCertificateAuthority = 12045;
inline constexpr std::uint32_t CertificateInvalid = 12169;
// The secure channel could not be set up.
inline constexpr std::uint32_t SecureChannelError = 12157;
// An SSH host key that differs from the one known for the host.
inline constexpr std::uint32_t SecurityCheckFailed = 12171;
} // namespace InternetError
