#pragma once
// The database server's client library (libpq) is loaded the first time a server is
// used, not when the program starts: loading it and what it needs (TLS, Kerberos,
// LDAP) is a fair share of a start-up, and a desk on the file never uses it.
//
// Nothing links libpq. Every libpq function the programs call is defined in LibPq.cpp
// under its own name, with its own declaration from <libpq-fe.h>; the first call loads
// the library and resolves all of them at once, so a library lacking one fails there
// and not in the middle of a session. A function used without a definition there is an
// undefined reference when linking: add it to the list in LibPq.cpp.
//
// When the library cannot be loaded, that first call throws db::Error saying so (the
// library, the loader's reason and the package to install); nothing is cached, so the
// next use tries again.

#include <string>

namespace db::libpq {

// The file name the dynamic loader is asked for.
std::string LibraryName();
// Another name for the library, before its first use: for tests of the failures.
void SetLibraryName(const char* name);

}  // namespace db::libpq
