#include "recorder/intake/socket/tcustomwsocket.h"
#include "recorder/intake/socket/winsockerrors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

struct TextCase
{
    int code;
    const char16_t* text;
};

TEST(WinsockErrors, TextOfEachKindOfCode)
{
    const TextCase cases[] = {
        {10061, u"Conectare refuzata"},
        {11001, u"Server-ul nu este gasit"},
        {11002, u"Server-ul nu este gasit, mai incercati"},
        {10004, u"Sistem intrerupt"},                              // first of the table
        {11004, u"Nu exista date pentru inregistrare respectiva"}, // last of the table
        {10054, u"Conectare resetata"},
        {10022, u"Argument invalid"},
        {0, u"Not a Winsock error"},
        {10000, u"Not a Winsock error"},
        {10072, u"Not a Winsock error"}, // the gap between 10071 and 10091
        {ECONNREFUSED, u"Not a Winsock error"},
        {-1, u"Not a Winsock error"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(TCustomWSocket::ErrorText(c.code), QString::fromUtf16(c.text)) << c.code;
}

TEST(WinsockErrors, ErrnoAndResolverResultsMapOntoWinsockCodes)
{
    const std::pair<int, int> errnoCases[] = {
        {ECONNREFUSED, 10061}, {ECONNRESET, 10054}, {ETIMEDOUT, 10060}, {EAGAIN, 10035},
        {EINPROGRESS, 10036},  {ENOTCONN, 10057},   {ENETDOWN, 10050},  {EHOSTUNREACH, 10065},
        {EBADF, 10009},        {EPIPE, 10058},      {EIO, EIO}, // no counterpart: passed through,
                                                                // "Not a Winsock error"
    };
    for (const auto& [errnoValue, code] : errnoCases)
        EXPECT_EQ(winsock::fromErrno(errnoValue), code) << errnoValue;

    const std::pair<int, int> resolverCases[] = {
        {EAI_NONAME, 11001}, {EAI_AGAIN, 11002},  {EAI_FAIL, 11003},
        {EAI_NODATA, 11004}, {EAI_MEMORY, 10055},
    };
    for (const auto& [eai, code] : resolverCases)
        EXPECT_EQ(winsock::fromResolver(eai, 0), code) << eai;
    EXPECT_EQ(winsock::fromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

} // namespace
