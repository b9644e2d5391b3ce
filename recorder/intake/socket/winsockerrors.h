#pragma once

#include <QString>

// Socket errors are reported with the numbers of the Windows Sockets standard, so that the
// same codes and texts are shown on every platform; errno values and resolver results of the
// POSIX socket layer are mapped onto them here.
namespace winsock {

inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// The Romanian text of a code; "Not a Winsock error" for a code outside the table (0
// included).
QString errorText(int code);

// The code for an errno value. A value without a counterpart is returned unchanged: it stays
// recognisable in LastError and reads as "Not a Winsock error".
int fromErrno(int errnoValue);

// The code for a getaddrinfo() result other than 0 (EAI_SYSTEM takes errno).
int fromResolver(int eaiCode, int errnoValue);

} // namespace winsock
