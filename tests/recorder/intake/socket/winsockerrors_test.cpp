#include "recorder/intake/socket/tcustomwsocket.h"
#include "recorder/intake/socket/winsockerrors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

struct TextCase
{
    const char* name;
    int code;
    const char16_t* text;
};

TEST(WinsockErrors, TextOfEachKindOfCode)
{
    const TextCase cases[] = {
        {"WSAECONNREFUSED", 10061, u"Conectare refuzata"},
        {"WSAHOST_NOT_FOUND", 11001, u"Server-ul nu este gasit"},
        {"WSATRY_AGAIN", 11002, u"Server-ul nu este gasit, mai incercati"},
        {"WSAEINTR, first of the table", 10004, u"Sistem intrerupt"},
        {"WSANO_DATA, last of the table", 11004, u"Nu exista date pentru inregistrare respectiva"},
        {"WSAECONNRESET", 10054, u"Conectare resetata"},
        {"WSAEINVAL", 10022, u"Argument invalid"},
        {"zero", 0, u"Not a Winsock error"},
        {"10000, below the table", 10000, u"Not a Winsock error"},
        {"10072, the gap between 10071 and 10091", 10072, u"Not a Winsock error"},
        {"ECONNREFUSED, an errno value", ECONNREFUSED, u"Not a Winsock error"},
        {"negative", -1, u"Not a Winsock error"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCustomWSocket::ErrorText(c.code), QString::fromUtf16(c.text));
    }
}

struct MappingCase
{
    const char* name;
    int from;
    int code;
};

TEST(WinsockErrors, ErrnoAndResolverResultsMapOntoWinsockCodes)
{
    const MappingCase errnoCases[] = {
        {"ECONNREFUSED", ECONNREFUSED, 10061},
        {"ECONNRESET", ECONNRESET, 10054},
        {"ETIMEDOUT", ETIMEDOUT, 10060},
        {"EAGAIN", EAGAIN, 10035},
        {"EINPROGRESS", EINPROGRESS, 10036},
        {"ENOTCONN", ENOTCONN, 10057},
        {"ENETDOWN", ENETDOWN, 10050},
        {"EHOSTUNREACH", EHOSTUNREACH, 10065},
        {"EBADF", EBADF, 10009},
        {"EPIPE", EPIPE, 10058},
        // No counterpart: passed through, "Not a Winsock error".
        {"EIO", EIO, EIO},
    };
    for (const MappingCase& c : errnoCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(winsock::fromErrno(c.from), c.code);
    }

    const MappingCase resolverCases[] = {
        {"EAI_NONAME", EAI_NONAME, 11001}, {"EAI_AGAIN", EAI_AGAIN, 11002},
        {"EAI_FAIL", EAI_FAIL, 11003},     {"EAI_NODATA", EAI_NODATA, 11004},
        {"EAI_MEMORY", EAI_MEMORY, 10055},
    };
    for (const MappingCase& c : resolverCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(winsock::fromResolver(c.from, 0), c.code);
    }
    SCOPED_TRACE("EAI_SYSTEM with ECONNREFUSED");
    EXPECT_EQ(winsock::fromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

} // namespace
