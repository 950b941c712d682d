/*
 * Finds the connection string in the environment or the settings file and vets it by having libpq
 * parse it, without opening a connection. ChooseServer passes the string it finds through
 * CheckConnectionString, so a choice with server set has been parsed and carries no password.
 * NetworkDefaults and PasswordFileIgnored stand apart from that path: they follow libpq's own
 * lookup of service and password files, to fill in timeouts left unset and to explain a skipped
 * password file. Nothing is remembered between calls, so each reads the environment and files
 * afresh.
 */
#include "database/engine/postgres/ServerSettings.h"

#include "database/engine/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

namespace db {

// Parsing alone decides here: a null option list means unreadable, otherwise the parsed options
// are searched for secrets. The origin appears in each message in place of the string, which is
// never quoted.
void CheckConnectionString(const QString& conninfo, const QString& origin) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        // libpq's words quote the string where it stopped, which may be inside a
        // password: only a key it does not know is named, which is no secret.
        const QString said = QString::fromUtf8(error ? error : "").trimmed();
        // The message was copied into a QString above, so libpq's buffer can go before any of the
        // throws below.
        PQfreemem(error);
        static const QRegularExpression unknownKey(QStringLiteral("^invalid connection option \"([A-Za-z_]+)\"$"));
        // The pattern is anchored at both ends and admits only letters and underscores, so a
        // message of any other shape falls through to the general reasons.
        const QRegularExpressionMatch key = unknownKey.match(said);
        const bool uri = conninfo.startsWith(QLatin1String("postgres://")) || conninfo.startsWith(QLatin1String("postgresql://"));
        const QString reason =
            key.hasMatch() ? QCoreApplication::translate("Server", "libpq ne poznaje ključ \"%1\"").arg(key.captured(1))
            : uri ? QCoreApplication::translate("Server", "nije ispravan URI (svaki %-escape je % i dve heksadecimalne cifre; "
                                              "parametar je ključ=vrednost)")
                  : QCoreApplication::translate("Server", "nije niz podešavanja ključ=vrednost (vrednost sa razmacima ide u jednostruke "
                                              "navodnike, a navodnik i obrnuta kosa crta u njoj kao \\' i \\\\)");
        throw Error(QCoreApplication::translate("Server", "Niska za vezu sa serverom baze podataka (%1) ne može da se pročita: %2. Ovde se ne "
                                              "prikazuje, jer može da sadrži tajnu.")
                        .arg(origin, reason));
    }
    // The client key's pass phrase is as much a password as the login's, but only a
    // service file can hold it for libpq.
    bool password = false, passPhrase = false;
    // The array ends at an entry with a null keyword. It lists the options libpq knows, not just
    // those given, so unset and empty values are skipped: "password=" with nothing after it
    // passes.
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        password = password || qstrcmp(o->keyword, "password") == 0;
        passPhrase = passPhrase || qstrcmp(o->keyword, "sslpassword") == 0;
    }
    // Freed before the checks that throw, or a refused string would leak the list; only the two
    // flags are needed from here on.
    PQconninfoFree(options);
    if (password)
        throw Error(QCoreApplication::translate("Server", "Niska za vezu sa serverom baze podataka (%1) sadrži lozinku. Lozinki tu nije mesto: "
                                              "stavite je u datoteku lozinki biblioteke libpq (~/.pgpass ili datoteku koju navodi PGPASSFILE), "
                                              "u datoteku servisa (~/.pg_service.conf) ili u okruženje (PGPASSWORD), i uklonite je iz niske.")
                        .arg(origin));
    if (passPhrase)
        throw Error(QCoreApplication::translate("Server", "Niska za vezu sa serverom baze podataka (%1) sadrži lozinku ključa klijenta "
                                              "(sslpassword). Njoj tu nije mesto: stavite je u datoteku servisa "
                                              "(~/.pg_service.conf) ili koristite ključ bez nje, i uklonite je iz niske.")
                        .arg(origin));
}

namespace {

// The keys the named service sets, from the first service file that has it, as libpq
// looks: the user's file (PGSERVICEFILE or ~/.pg_service.conf), then the system's.
QStringList serviceKeys(const QString& service) {
    QStringList files;
    const QByteArray own = qgetenv("PGSERVICEFILE");
    files << (own.isEmpty() ? QDir::homePath() + QStringLiteral("/.pg_service.conf") : QString::fromLocal8Bit(own));
    const QByteArray sysconf = qgetenv("PGSYSCONFDIR");
    files << (sysconf.isEmpty() ? QStringLiteral("/etc/postgresql-common") : QString::fromLocal8Bit(sysconf)) +
                 QStringLiteral("/pg_service.conf");
    // A file that cannot be opened is passed over like one without the service, and the next is
    // tried.
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QStringList keys;
        bool inside = false, found = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            if (line.startsWith(QLatin1Char('['))) {
                // The whole trimmed line must equal the bracketed name, case included; any other
                // header ends the section.
                inside = line == QLatin1Char('[') + service + QLatin1Char(']');
                // Kept apart from the keys, so a section that is present but empty still ends the
                // search instead of falling through to the system's file.
                found = found || inside;
                continue;
            }
            // Only the part before the first "=" is kept: "options=-c a=b" yields "options".
            if (inside) keys << line.section(QLatin1Char('='), 0, 0).trimmed();
        }
        if (found) return keys;
    }
    return {};
}

}  // namespace

QString PasswordFileIgnored() {
    // As libpq finds its password file, and what makes it pass over one without a word
    // but to the terminal: a mode that lets others read it.
    const QByteArray named = qgetenv("PGPASSFILE");
    const QString path = named.isEmpty() ? QDir::homePath() + QStringLiteral("/.pgpass") : QString::fromLocal8Bit(named);
    const QFileInfo file(path);
    if (!file.exists()) return QString();
    if (!file.isFile())
        return QCoreApplication::translate("Server", "Datoteka lozinki %1 se ne koristi: nije obična datoteka.").arg(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any single group or other bit is enough: mode 0640 is reported, 0600 is not.
    if (file.permissions() & others)
        return QCoreApplication::translate("Server", "Datoteka lozinki %1 se ne koristi: mogu da je čitaju i drugi. Neka bude samo "
                                         "vaša (chmod 600 %1).").arg(path);
    return QString();
}

// Collects the keys already set, then returns the defaults not among them: for "host=db
// connect_timeout=20" with no service, the five others. tcp_user_timeout is in milliseconds, the
// other times in seconds; keepalives find a silent link after 5 + 3 × 2 = 11 seconds.
std::vector<std::pair<std::string, std::string>> NetworkDefaults(const QString& conninfo) {
    // A few seconds each: a dead link is found within about ten, a stalled connect in five.
    static const std::pair<const char*, const char*> kDefaults[] = {
        {"connect_timeout", "5"}, {"keepalives", "1"},         {"keepalives_idle", "5"},
        {"keepalives_interval", "2"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "10000"}};
    QStringList set;
    // The environment's service is only the starting value; one named in the string replaces it
    // below.
    QString service = QString::fromLocal8Bit(qgetenv("PGSERVICE"));
    char* error = nullptr;
    // A string that does not parse is no error here: it just contributes no keys.
    if (PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error)) {
        for (const PQconninfoOption* o = options; o->keyword; ++o) {
            if (!o->val || !*o->val) continue;
            set << QString::fromLatin1(o->keyword);
            if (qstrcmp(o->keyword, "service") == 0) service = QString::fromUtf8(o->val);
        }
        PQconninfoFree(options);
    }
    // Null after a successful parse, which PQfreemem accepts.
    PQfreemem(error);
    if (!service.isEmpty()) set << serviceKeys(service);
    if (!qgetenv("PGCONNECT_TIMEOUT").isEmpty()) set << QStringLiteral("connect_timeout");
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : kDefaults)
        if (!set.contains(QLatin1String(key))) out.emplace_back(key, value);
    return out;
}

ServerChoice ChooseServer(const QString& folder) {
    ServerChoice choice;
    const QByteArray env = qgetenv("PROJEKAT_SERVER");
    // A variable holding only blanks counts as unset, so the settings file is still consulted.
    if (!env.trimmed().isEmpty()) {
        choice.origin = QStringLiteral("PROJEKAT_SERVER");
        choice.conninfo = QString::fromUtf8(env).trimmed();
    } else {
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("Projekat.ini"));
        // Returned as constructed, with server false, which selects the file; a blank value below
        // does the same.
        if (!QFileInfo(path).isFile()) return choice;
        const QSettings settings(path, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            throw Error(QCoreApplication::translate("Server", "Datoteka podešavanja %1 ne može da se pročita.").arg(path));
        const QVariant value = settings.value(QStringLiteral("Server/Connection"));
        // An unquoted value with commas comes back as a list; its parts are put back together.
        const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                      : value.toString();
        if (text.trimmed().isEmpty()) return choice;
        choice.origin = path;
        choice.conninfo = text.trimmed();
    }
    // Must come before server is set: a refused string leaves by exception and never falls back to
    // the file.
    CheckConnectionString(choice.conninfo, choice.origin);
    choice.server = true;
    return choice;
}

}  // namespace db
