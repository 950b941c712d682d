/*
 * Defines libpq's functions under their own names and forwards each call through a table of
 * pointers, filled from the shared library on first need. The two lists above the namespace drive
 * the table, the lookup and the forwarding definitions, so an entry added to a list reaches all
 * three. A call goes to functions(), which returns the table at once when gLoaded is set and
 * otherwise has resolve() build it under gLoading. SetLibraryName matters only until a load has
 * succeeded.
 */
#include "database/engine/postgres/LibPqLoader.h"

#include "database/engine/Error.h"

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>
#include <libpq-fe.h>

#include <atomic>
#include <mutex>
#include <string>

// Every libpq function called anywhere in the programs and their tests:
// X(result type, name, (parameters), (arguments)); those that free what libpq made are
// in the next list.
#define PROJEKAT_LIBPQ_FUNCTIONS(X)                                                                        \
    X(int, PQbackendPID, (const PGconn* conn), (conn))                                                     \
    X(int, PQbinaryTuples, (const PGresult* res), (res))                                                   \
    X(char*, PQcmdTuples, (PGresult * res), (res))                                                         \
    X(PGconn*, PQconnectdb, (const char* conninfo), (conninfo))                                            \
    X(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand),    \
      (keywords, values, expand))                                                                          \
    X(PGconn*, PQconnectStartParams, (const char* const* keywords, const char* const* values, int expand), \
      (keywords, values, expand))                                                                          \
    X(PostgresPollingStatusType, PQconnectPoll, (PGconn * conn), (conn))                                   \
    X(PQconninfoOption*, PQconninfo, (PGconn * conn), (conn))                                              \
    X(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))       \
    X(int, PQcancel, (PGcancel * cancel, char* errbuf, int errbufsize), (cancel, errbuf, errbufsize))       \
    X(int, PQconsumeInput, (PGconn * conn), (conn))                                                        \
    X(char*, PQdb, (const PGconn* conn), (conn))                                                           \
    X(int, PQenterPipelineMode, (PGconn * conn), (conn))                                                   \
    X(int, PQexitPipelineMode, (PGconn * conn), (conn))                                                    \
    X(PGcancel*, PQgetCancel, (PGconn * conn), (conn))                                                     \
    X(int, PQisBusy, (PGconn * conn), (conn))                                                              \
    X(int, PQpipelineSync, (PGconn * conn), (conn))                                                        \
    X(int, PQsendPrepare,                                                                                  \
      (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),        \
      (conn, stmtName, query, nParams, paramTypes))                                                        \
    X(int, PQsendQueryParams,                                                                              \
      (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* values,  \
       const int* lengths, const int* formats, int resultFormat),                                          \
      (conn, command, nParams, paramTypes, values, lengths, formats, resultFormat))                        \
    X(int, PQsendQueryPrepared,                                                                            \
      (PGconn * conn, const char* stmtName, int nParams, const char* const* values, const int* lengths,    \
       const int* formats, int resultFormat),                                                              \
      (conn, stmtName, nParams, values, lengths, formats, resultFormat))                                   \
    X(int, PQsocket, (const PGconn* conn), (conn))                                                         \
    X(char*, PQerrorMessage, (const PGconn* conn), (conn))                                                 \
    X(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))                                \
    X(PGresult*, PQexecParams,                                                                             \
      (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* values,  \
       const int* lengths, const int* formats, int resultFormat),                                          \
      (conn, command, nParams, paramTypes, values, lengths, formats, resultFormat))                        \
    X(PGresult*, PQexecPrepared,                                                                           \
      (PGconn * conn, const char* stmtName, int nParams, const char* const* values, const int* lengths,    \
       const int* formats, int resultFormat),                                                              \
      (conn, stmtName, nParams, values, lengths, formats, resultFormat))                                   \
    X(char*, PQfname, (const PGresult* res, int field), (res, field))                                      \
    X(Oid, PQftype, (const PGresult* res, int field), (res, field))                                        \
    X(PGresult*, PQgetResult, (PGconn * conn), (conn))                                                     \
    X(int, PQgetisnull, (const PGresult* res, int row, int field), (res, row, field))                      \
    X(int, PQgetlength, (const PGresult* res, int row, int field), (res, row, field))                      \
    X(char*, PQgetvalue, (const PGresult* res, int row, int field), (res, row, field))                     \
    X(char*, PQhost, (const PGconn* conn), (conn))                                                         \
    X(int, PQnfields, (const PGresult* res), (res))                                                        \
    X(PGnotify*, PQnotifies, (PGconn * conn), (conn))                                                      \
    X(int, PQntuples, (const PGresult* res), (res))                                                        \
    X(PGresult*, PQprepare,                                                                                \
      (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),        \
      (conn, stmtName, query, nParams, paramTypes))                                                        \
    X(int, PQputCopyData, (PGconn * conn, const char* buffer, int nbytes), (conn, buffer, nbytes))         \
    X(int, PQputCopyEnd, (PGconn * conn, const char* errormsg), (conn, errormsg))                          \
    X(void, PQreset, (PGconn * conn), (conn))                                                              \
    X(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))                   \
    X(char*, PQresultErrorMessage, (const PGresult* res), (res))                                           \
    X(ExecStatusType, PQresultStatus, (const PGresult* res), (res))                                        \
    X(int, PQsendQuery, (PGconn * conn, const char* query), (conn, query))                                 \
    X(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void* arg),         \
      (conn, proc, arg))                                                                                   \
    X(ConnStatusType, PQstatus, (const PGconn* conn), (conn))                                              \
    X(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))                          \
    X(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen), (strtext, retbuflen))

// Those that free what libpq made: R(name, parameter type). Given nothing, as
// destructors and cleanups do, they do nothing and load nothing, as libpq's own do
// nothing then; a destructor must not throw the library's absence.
#define PROJEKAT_LIBPQ_RELEASES(R)       \
    R(PQclear, PGresult*)                \
    R(PQconninfoFree, PQconninfoOption*) \
    R(PQfreeCancel, PGcancel*)           \
    R(PQfinish, PGconn*)                 \
    R(PQfreemem, void*)

namespace db::libpq {

namespace {

// One pointer for each listed function, under the function's own name. The table in use is either
// wholly null or wholly filled, since resolve() returns no partial one.
struct Functions {
// The pointer's type is taken from the declaration in libpq-fe.h, not from the list, so PQntuples
// becomes decltype(&::PQntuples) PQntuples = nullptr. The leading :: is needed to mean the global
// function and not the member of the same name.
#define PROJEKAT_POINTER(type, name, params, args) decltype(&::name) name = nullptr;
#define PROJEKAT_RELEASE_POINTER(name, param) decltype(&::name) name = nullptr;
    PROJEKAT_LIBPQ_FUNCTIONS(PROJEKAT_POINTER)
    PROJEKAT_LIBPQ_RELEASES(PROJEKAT_RELEASE_POINTER)
#undef PROJEKAT_RELEASE_POINTER
#undef PROJEKAT_POINTER
};

// Held through a whole load, so that two threads cannot load at once and the name cannot change
// under a load in progress. It is not recursive: code that runs during a load must not call
// LibraryName or SetLibraryName.
std::mutex gLoading;
std::string gName = PROJEKAT_LIBPQ_NAME;  // under gLoading
Functions gFunctions;                     // written once, under gLoading, before gLoaded is set
// Null until gFunctions is complete, then its address for good. Readers that find it set use the
// table without the lock, so gFunctions must not be written after that.
std::atomic<const Functions*> gLoaded{nullptr};

// Being noreturn, it lets resolve() go on after a failed step without a return of its own. The
// kind is CannotOpen and the code stays 0, as there is no result code from an engine here.
[[noreturn]] void cannotLoad(const QString& reason) {
    throw Error(QCoreApplication::translate("Server", "Server baze podataka ne može da se koristi: njegova klijentska "
                                                      "biblioteka ne može da se učita (%1). Instalirajte klijentsku biblioteku "
                                                      "PostgreSQL-a (Debian paket libpq5).")
                    .arg(reason),
                ErrorKind::CannotOpen);
}

// Loads the library and returns the complete table, or throws. It takes the name as an argument
// because its caller already holds gLoading.
Functions resolve(const std::string& library) {
    // RTLD_LOCAL: its names stay out of the scope of libraries loaded later. Its calls
    // to its own functions stay inside it: the programs do not export the stand-ins
    // below, and were they found, each forwards to the library's own.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror describes the latest failure of the dl functions, so it is read before any other of
    // them is called. With RTLD_NOW a library whose own dependencies cannot be met fails here too,
    // not at some later call.
    if (!handle) cannotLoad(QString::fromLocal8Bit(dlerror()));
    // Filled as a local, so a failure halfway leaves gFunctions untouched.
    Functions f;
    QString missing;
#define PROJEKAT_RESOLVE(type, name, params, args)                                  \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(handle, #name));              \
    if (!f.name || f.name == &::name) missing = missing.isEmpty() ? QStringLiteral(#name) : missing;
// The lookup uses only the name; void and the empty argument list just fill the places of the
// other parameters.
#define PROJEKAT_RESOLVE_RELEASE(name, param) PROJEKAT_RESOLVE(void, name, (param), ())
    PROJEKAT_LIBPQ_FUNCTIONS(PROJEKAT_RESOLVE)
    PROJEKAT_LIBPQ_RELEASES(PROJEKAT_RESOLVE_RELEASE)
#undef PROJEKAT_RESOLVE_RELEASE
#undef PROJEKAT_RESOLVE
    if (!missing.isEmpty()) {
        // The pointers found so far die with f when the throw leaves, so nothing refers to the
        // library any more and a later attempt opens it afresh.
        dlclose(handle);
        cannotLoad(QCoreApplication::translate("Server", "%1 nema funkciju %2").arg(QString::fromStdString(library), missing));
    }
    // Kept loaded to the end: results and connections of it may live that long.
    return f;
}

// Returns the filled table, loading it on the first call. Every forwarded call comes through here,
// so once loaded it costs one atomic read.
const Functions& functions() {
    // Acquire pairs with the release store below: a thread that sees the pointer also sees all the
    // entries written before it.
    if (const Functions* f = gLoaded.load(std::memory_order_acquire)) return *f;
    const std::lock_guard lock(gLoading);
    // Asked again under the lock, since another thread may have finished loading while this one
    // waited. Relaxed is enough here because the mutex already orders the two threads.
    if (!gLoaded.load(std::memory_order_relaxed)) {
        // If resolve() throws, gLoaded stays null and the guard frees the lock, so the next call
        // starts over with whatever gName holds then.
        gFunctions = resolve(gName);
        // Must follow the assignment: set earlier, it would let other threads call through null
        // pointers.
        gLoaded.store(&gFunctions, std::memory_order_release);
    }
    return gFunctions;
}

}  // namespace

// Returns a copy, since the string may be replaced as soon as the lock is released. It is the name
// last set, which after a load need not be the one loaded.
std::string LibraryName() {
    const std::lock_guard lock(gLoading);
    return gName;
}

// The name must not be null, as it is assigned to a std::string. After a successful load it
// changes only what LibraryName returns; after a failed one, the next call tries the new name.
void SetLibraryName(const char* name) {
    const std::lock_guard lock(gLoading);
    gName = name;
}

}  // namespace db::libpq

// The definitions that stand in for libpq's own until it is loaded, and forward to it.
extern "C" {
// PQntuples, for one, becomes int PQntuples(const PGresult* res) { return
// db::libpq::functions().PQntuples(res); }. The same form serves PQreset, since a void function
// may return a void expression. Any of these can throw db::Error while the library is not loaded,
// unlike libpq's own.
#define PROJEKAT_FORWARD(type, name, params, args) \
    type name params { return db::libpq::functions().name args; }
// The test comes before functions(), so a null pointer never starts a load. A pointer that is not
// null was made by libpq, which means the table is already there.
#define PROJEKAT_FORWARD_RELEASE(name, param) \
    void name(param p) {                       \
        if (p) db::libpq::functions().name(p); \
    }
// libpq-fe.h has already declared these names with C linkage, so a list entry whose result or
// parameter types differ from the header's does not compile.
PROJEKAT_LIBPQ_FUNCTIONS(PROJEKAT_FORWARD)
PROJEKAT_LIBPQ_RELEASES(PROJEKAT_FORWARD_RELEASE)
#undef PROJEKAT_FORWARD_RELEASE
#undef PROJEKAT_FORWARD
}
