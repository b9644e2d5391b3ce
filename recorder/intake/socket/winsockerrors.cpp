#include "recorder/intake/socket/winsockerrors.h"

#include <QStringView>
#include <cerrno>
#include <netdb.h>
#include <utility>

namespace winsock {
namespace {

struct CodeText
{
    int code;
    QStringView text;
};

constexpr CodeText kTexts[] = {
    {10004, u"Sistem intrerupt"},
    {10009, u"Numar de fisier eronat"},
    {10013, u"Acces restrictionat"},
    {10014, u"Adresa gresita"},
    {10022, u"Argument invalid"},
    {10024, u"Prea multe fisiere deschise"},
    {10035, u"Operatia poate fi blocata"},
    {10036, u"Operatia este in progres"},
    {10037, u"Operatia deja este in progres"},
    {10038, u"Socket necunoscut"},
    {10039, u"Lipsa adresa destinatie"},
    {10040, u"Mesaj prea lung"},
    {10041, u"Tip protocol gresit pentru Socket"},
    {10042, u"Protocol nedisponibil"},
    {10043, u"Protocol necunoscut"},
    {10044, u"Socket necunoscut"},
    {10045, u"Operatie nepermisa pentru Socket"},
    {10046, u"Protocol necunoscut"},
    {10047, u"Adresa necunoscuta"},
    {10048, u"Adresa utilizata"},
    {10049, u"Adresa nealocabila"},
    {10050, u"Retea cazuta"},
    {10051, u"Retea nedisponibila"},
    {10052, u"Retea cazuta in urma unei resetari"},
    {10053, u"Conectare refuzata datorata software-ului"},
    {10054, u"Conectare resetata"},
    {10055, u"Spatiu de memorie ocupat"},
    {10056, u"Socket-ul este deja conectat"},
    {10057, u"Socket-ul nu este conectat"},
    {10058, u"Nu se pot trimite date dupa inchiderea Socket-ului"},
    {10059, u"Prea multe referinte"},
    {10060, u"Timp expirat pentru conectare"},
    {10061, u"Conectare refuzata"},
    {10062, u"Prea multe nivele de legatura"},
    {10063, u"Nume fisier prea lung"},
    {10064, u"Server deconectat"},
    {10065, u"Nu exista nici o cale catre Server"},
    {10066, u"Directorul nu este gol"},
    {10067, u"Prea multe procese"},
    {10068, u"Prea multi utilizatori"},
    {10069, u"Spatiu Disk insuficient"},
    {10070, u"Identificator fisier NFS vechi"},
    {10071, u"Pre multe nivele"},
    {10091, u"Reteaua nu este utiliza"},
    {10092, u"Winsock DLL nu accepta aceasta aplicatie"},
    {10093, u"Winsock nu este initializat"},
    {11001, u"Server-ul nu este gasit"},
    {11002, u"Server-ul nu este gasit, mai incercati"},
    {11003, u"Eroare necunoscuta"},
    {11004, u"Nu exista date pentru inregistrare respectiva"},
};

// errno -> code. A table rather than a switch: EAGAIN and EWOULDBLOCK (and EOPNOTSUPP and
// ENOTSUP) are the same number on Linux; the first entry that matches wins.
constexpr std::pair<int, int> kErrnoCodes[] = {
    {EINTR, 10004},           {EBADF, 10009},        {EACCES, 10013},
    {EPERM, 10013},           {EFAULT, 10014},       {EINVAL, 10022},
    {EMFILE, 10024},          {ENFILE, 10024},       {EAGAIN, 10035},
    {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},  {EALREADY, 10037},
    {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},        {ENETUNREACH, 10051},  {ENETRESET, 10052},
    {ECONNABORTED, 10053},    {ECONNRESET, 10054},   {ENOBUFS, 10055},
    {ENOMEM, 10055},          {EISCONN, 10056},      {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},       {EPIPE, 10058},        {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061}, {ELOOP, 10062},
    {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},
    {ENOTEMPTY, 10066},       {EUSERS, 10068},       {EDQUOT, 10069},
    {ESTALE, 10070},          {EREMOTE, 10071},
};

} // namespace

QString errorText(int code)
{
    for (const CodeText& entry : kTexts) {
        if (entry.code == code)
            return entry.text.toString();
    }
    return QStringLiteral("Not a Winsock error");
}

int fromErrno(int errnoValue)
{
    for (const auto& [value, code] : kErrnoCodes) {
        if (value == errnoValue)
            return code;
    }
    return errnoValue;
}

int fromResolver(int eaiCode, int errnoValue)
{
    switch (eaiCode) {
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    // The name exists but has no IPv4 address.
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
    case EAI_MEMORY:
        return WSAENOBUFS;
    case EAI_SYSTEM:
        return fromErrno(errnoValue);
    default:
        return WSANO_RECOVERY;
    }
}

} // namespace winsock
