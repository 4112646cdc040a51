/*
 * Translates errno values and getaddrinfo() results into Winsock numbers, using a table for the
 * former and a switch for the latter. The two meet at EAI_SYSTEM, where the resolver's failure is
 * really an errno and goes through the table.
 */
#include "socket_errors.h"

#include <cerrno>
#include <netdb.h>

namespace qx::support {
namespace {

struct errno_pair_st {
    int error;
    int wsa;
};

constexpr int kWsaBase = 10000;

// The first match wins. Several errno values may share a code, such as EPIPE and ECONNRESET, so
// the mapping cannot be reversed.
constexpr errno_pair_st kPairs[] = {
    {EINTR, 10004},        {EBADF, 10009},        {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},       {ENFILE, 10024},       {EAGAIN, 10035},
    {EINPROGRESS, 10036},  {EALREADY, 10037},     {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},     {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},    {ENETUNREACH, 10051},
    {ENETRESET, 10052},    {ECONNABORTED, 10053}, {ECONNRESET, 10054},   {EPIPE, 10054},
    {ENOBUFS, 10055},      {ENOMEM, 10055},       {EISCONN, 10056},      {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},
    {ELOOP, 10062},        {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},
};

}  // namespace

int wsa_fromErrno(int error) {
    for (const auto& pair : kPairs)
        if (pair.error == error) return pair.wsa;
    // ENOENT (2) is not in the table and becomes 10002; zero and negative values become plain
    // 10000, so even error 0 does not come back as 0.
    return kWsaBase + (error > 0 ? error : 0);
}

int wsa_fromResolver(int resolverError, int savedErrno) {
    switch (resolverError) {
    case 0: return 0;
    case EAI_NONAME: return 11001;  // host not found
    case EAI_AGAIN: return 11002;   // try again
    case EAI_FAIL: return 11003;    // no recovery
    case EAI_NODATA: return 11004;  // no address of that kind
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_SERVICE: return 10109;  // type not found
    case EAI_MEMORY: return 10055;
    // Callers must save errno right after getaddrinfo(), before another call changes it; it
    // matters in this case only.
    case EAI_SYSTEM: return wsa_fromErrno(savedErrno);
    default: return 10022;
    }
}

}  // namespace qx::support
