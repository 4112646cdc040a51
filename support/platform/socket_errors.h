// Socket failures in the Winsock numbering (10000 and up), so that no error of a socket call can
// be mistaken for a byte count or for the small results of the callers.
#pragma once

namespace qx::support {

// The Winsock code of an errno value; errors without a counterpart become 10000 + errno.
int wsa_fromErrno(int error);
// The Winsock code of a getaddrinfo() failure (11001 host not found, 11002 try again, ...).
int wsa_fromResolver(int resolverError, int savedErrno);

}  // namespace qx::support
