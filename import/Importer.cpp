#include "import/Importer.h"

#include "import/JetValues.h"
#include "import/Sink.h"
#include "import/SqliteSink.h"
#include "import/Stream.h"
#include "import/ThreadedSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef PROJEKAT_MDB_READER
#define PROJEKAT_MDB_READER ""
#endif

namespace imp {

using namespace stream;

namespace {

constexpr const char* kReaderName = "projekat-mdb-reader";

[[noreturn]] void fail(const QString& source, const QString& why) {
    throw db::Error(QStringLiteral("The file '%1' could not be brought over: %2.").arg(source, why));
}

struct Garbage {};

// The reader process with the read end of its output.
class ReaderProcess {
public:
    ReaderProcess(const QString& reader, const QString& source, const Options& options) {
        const QByteArray exe = QFile::encodeName(reader);
        const QByteArray file = QFile::encodeName(source);
        const QByteArray cs = options.charset.toUtf8();
        const QByteArray maxText = QByteArray::number(static_cast<qulonglong>(options.maxText));
        char* argv[] = {const_cast<char*>(kReaderName), const_cast<char*>(file.constData()),
                        const_cast<char*>(cs.constData()), options.maxText > 0 ? const_cast<char*>(maxText.constData()) : nullptr,
                        nullptr};
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw db::Error(QStringLiteral("Could not start the reader of old files: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            const int e = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            throw db::Error(QStringLiteral("Could not start the reader of old files: %1.").arg(QString::fromLocal8Bit(std::strerror(e))));
        }
        if (pid == 0) {
            // Only async-signal-safe calls from here to exec.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(fds[1], 1);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 2);  // the library's complaints about a damaged file
            }
            struct rlimit none = {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
#if !defined(__SANITIZE_ADDRESS__)
            // A damaged length must not take the machine's memory with it.
            struct rlimit memory = {8ull << 30, 8ull << 30};
            ::setrlimit(RLIMIT_AS, &memory);
#endif
            // Ctrl+C reaches the reader too; the importer decides what it means.
            ::signal(SIGINT, SIG_IGN);
            ::execv(exe.constData(), argv);
            ::_exit(127);
        }
        ::close(fds[1]);
        pid_ = pid;
        fd_ = fds[0];
    }
    ~ReaderProcess() {
        if (fd_ >= 0) ::close(fd_);
        Stop();
    }
    int fd() const { return fd_; }
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }
    // Waits for the end of the process; its status as waitpid gives it.
    int Wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

bool validUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0) len = 2, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0) len = 3, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0) len = 4, cp = c & 0x07;
        else return false;
        if (i + static_cast<size_t>(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

bool validDecimal(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') digits = true;
        else if (s[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

ColumnKind kindOf(int type) {
    switch (type) {
    case kByte:
    case kInteger:
    case kLong: return ColumnKind::Integer;
    case kBool: return ColumnKind::Boolean;
    case kFloat:
    case kDouble: return ColumnKind::Real;
    case kMoneyType:
    case kNumeric: return ColumnKind::Decimal;
    case kTextType:
    case kMemo:
    case kGuid: return ColumnKind::Text;
    case kDateTime: return ColumnKind::Date;
    case kOle:
    case kBinary: return ColumnKind::Blob;
    default: return ColumnKind::Unsupported;
    }
}

QString formatName(int version) {
    if (version == 0) return QStringLiteral("Jet 3");
    if (version == 1) return QStringLiteral("Jet 4");
    return QStringLiteral("ACE");
}

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Rows of a child naming no row of its parent, for a relationship the old file did not
// enforce: counted here, from the rows as they pass, whatever the destination.
class OrphanCount {
public:
    OrphanCount(const Schema& schema, const Relation& r) {
        auto positions = [&](const QString& table, bool child, size_t& index) {
            std::vector<int> out;
            for (size_t t = 0; t < schema.tables.size(); ++t) {
                if (schema.tables[t].name != table) continue;
                index = t;
                for (const auto& pair : r.columns)
                    for (size_t c = 0; c < schema.tables[t].columns.size(); ++c)
                        if (schema.tables[t].columns[c].name == (child ? pair.first : pair.second)) out.push_back(static_cast<int>(c));
            }
            return out;
        };
        childColumns_ = positions(r.child, true, child_);
        parentColumns_ = positions(r.parent, false, parent_);
    }
    void Row(size_t table, const std::vector<Value>& values) {
        if (table == parent_) {
            std::string key;
            if (encode(values, parentColumns_, key)) parents_.insert(std::move(key));
        }
        if (table == child_) {
            std::string key;
            if (encode(values, childColumns_, key)) children_.push_back(std::move(key));
        }
    }
    size_t Child() const { return child_; }
    std::int64_t Orphans() const {
        std::int64_t n = 0;
        for (const auto& key : children_) n += parents_.count(key) ? 0 : 1;
        return n;
    }

private:
    // False when a key value is NULL: such a row names nothing.
    static bool encode(const std::vector<Value>& values, const std::vector<int>& columns, std::string& key) {
        for (int c : columns) {
            const Value& v = values[static_cast<size_t>(c)];
            std::int64_t i = v.i;
            switch (v.type) {
            case Value::Null: return false;
            case Value::Real:
                // A whole number matches the integer, as the engine compares them.
                if (v.d == std::trunc(v.d) && std::fabs(v.d) < 9e18) {
                    i = static_cast<std::int64_t>(v.d);
                } else {
                    key += 'r';
                    key.append(reinterpret_cast<const char*>(&v.d), sizeof v.d);
                    continue;
                }
                [[fallthrough]];
            case Value::Int:
                key += 'i';
                key.append(reinterpret_cast<const char*>(&i), sizeof i);
                break;
            case Value::Text:
            case Value::Blob:
                key += v.type == Value::Text ? 't' : 'b';
                key += std::to_string(v.bytes.size());
                key += ':';
                key.append(v.bytes);
                break;
            }
        }
        return true;
    }
    size_t child_ = SIZE_MAX, parent_ = SIZE_MAX;
    std::vector<int> childColumns_, parentColumns_;
    std::unordered_set<std::string> parents_;
    std::vector<std::string> children_;
};

// Reads frames from the reader within the limits, watching for a cancel.
class FrameSource {
public:
    FrameSource(ReaderProcess& p, const Options& o, const QString& source) : p_(p), o_(o), source_(source) {
        start_ = std::chrono::steady_clock::now();
    }
    // False at the end of the output.
    bool Next(char& tag, std::string_view& payload) {
        if (off_ > 0 && off_ == buf_.size()) buf_.clear(), off_ = 0;
        for (;;) {
            const size_t have = buf_.size() - off_;
            if (have >= 5) {
                std::uint32_t len = 0;
                for (int i = 4; i >= 1; --i) len = (len << 8) | static_cast<unsigned char>(buf_[off_ + static_cast<size_t>(i)]);
                if (len > kMaxFrame) throw Garbage();
                if (have >= 5 + static_cast<size_t>(len)) {
                    tag = buf_[off_];
                    payload = std::string_view(buf_).substr(off_ + 5, len);
                    off_ += 5 + len;
                    return true;
                }
            }
            if (eof_) {
                if (have != 0) throw Garbage();
                return false;
            }
            if (off_ > 0) {
                buf_.erase(0, off_);
                off_ = 0;
            }
            fill();
        }
    }

private:
    void fill() {
        using namespace std::chrono;
        // Silence counts from here: the time this side spent writing is not the reader's.
        const auto waiting = steady_clock::now();
        for (;;) {
            if (o_.cancel && o_.cancel->load()) throw CancelledError(QStringLiteral("The import was cancelled; nothing was written."));
            const auto now = steady_clock::now();
            if (now - waiting > milliseconds(o_.idleLimitMs))
                fail(source_, QStringLiteral("the reader of old files gave no answer for %1 seconds; the file is probably damaged")
                                  .arg(o_.idleLimitMs / 1000.0));
            if (now - start_ > milliseconds(o_.timeLimitMs))
                fail(source_, QStringLiteral("reading it took longer than %1 seconds; the file is probably damaged")
                                  .arg(o_.timeLimitMs / 1000.0));
            pollfd pfd{p_.fd(), POLLIN, 0};
            const int r = ::poll(&pfd, 1, 100);
            if (r < 0 && errno != EINTR) fail(source_, QString::fromLocal8Bit(std::strerror(errno)));
            if (r <= 0) continue;
            const size_t at = buf_.size();
            buf_.resize(at + (256u << 10));
            const ssize_t n = ::read(p_.fd(), buf_.data() + at, 256u << 10);
            if (n < 0) {
                buf_.resize(at);
                if (errno == EINTR || errno == EAGAIN) continue;
                fail(source_, QString::fromLocal8Bit(std::strerror(errno)));
            }
            buf_.resize(at + static_cast<size_t>(n));
            if (n == 0) eof_ = true;
            return;
        }
    }

    ReaderProcess& p_;
    const Options& o_;
    QString source_;
    std::string buf_;
    size_t off_ = 0;
    bool eof_ = false;
    std::chrono::steady_clock::time_point start_;
};

// The keys, indexes and foreign keys the new file gets, for the report; an autonumber's
// next number starts past the file's own last one.
void describeKeys(const Schema& schema, Report& report) {
    for (size_t ti = 0; ti < schema.tables.size(); ++ti) {
        const Table& t = schema.tables[ti];
        TableReport& tr = report.tables[ti];
        auto columns = [&](const Index& ix) {
            QStringList names;
            for (const auto& k : ix.keys) names << t.columns[static_cast<size_t>(k.first)].name + (k.second ? QStringLiteral(" DESC") : QString());
            return names.join(QStringLiteral(", "));
        };
        for (const Index& ix : t.indexes) {
            if (ix.kind == kPrimaryKey) tr.made << QStringLiteral("primary key (%1)").arg(columns(ix));
            else tr.made << QStringLiteral("%1index \"%2\" (%3)").arg(ix.kind == kUniqueIndex ? QStringLiteral("unique ") : QString(), ix.name, columns(ix));
        }
        if (const int k = t.AutonumberKey(); k >= 0) {
            tr.autonumber = t.columns[static_cast<size_t>(k)].name;
            tr.nextNumber = t.lastAutonumber + 1;
        }
        for (const Relation& r : schema.relations) {
            if (r.child != t.name) continue;
            QStringList mine, theirs;
            for (const auto& [c, p] : r.columns) mine << c, theirs << p;
            if (r.enforced)
                tr.made << QStringLiteral("foreign key (%1) to %2 (%3)%4").arg(mine.join(QStringLiteral(", ")), r.parent, theirs.join(QStringLiteral(", ")),
                                                                             r.cascadeDelete ? QStringLiteral(", deletes cascading") : QString());
            else
                tr.made << QStringLiteral("no foreign key (%1) to %2 (%3): the old file did not enforce it").arg(mine.join(QStringLiteral(", ")), r.parent,
                                                                                                              theirs.join(QStringLiteral(", ")));
        }
    }
}

HeaderInfo checkHeader(const QString& source) {
    if (!QFileInfo::exists(source)) throw db::Error(QStringLiteral("Could not find file '%1'.").arg(source));
    // Without waiting: a FIFO would hold the open until something writes into it.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw db::Error(QStringLiteral("Could not read the file '%1': %2.").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    QByteArray head(4096, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do got = ::pread(fd, head.data(), static_cast<size_t>(head.size()), 0);
        while (got < 0 && errno == EINTR);
    }
    const int e = errno;
    ::close(fd);
    if (!S_ISREG(st.st_mode))
        throw db::Error(QStringLiteral("The file '%1' is not a regular file (a folder, a FIFO or a device); only a database "
                                       "file can be brought over.").arg(source));
    if (got < 0) throw db::Error(QStringLiteral("Could not read the file '%1': %2.").arg(source, QString::fromLocal8Bit(std::strerror(e))));
    head.truncate(got);
    const HeaderInfo h = ReadHeader(std::string_view(head.constData(), static_cast<size_t>(head.size())));
    if (h.signatureOnly)
        throw db::Error(QStringLiteral("The file '%1' has a damaged header: its version byte (%2) does not go with its "
                                       "signature; the file is probably damaged.").arg(source).arg(h.version));
    if (!h.valid) throw db::Error(QStringLiteral("The file '%1' is not a Jet or ACE (Microsoft Access) database.").arg(source));
    if (h.encoded)
        throw db::Error(QStringLiteral("The file '%1' is encrypted; this program cannot read it. Decrypt it in Microsoft Access "
                                       "and try again.").arg(source));
    // A database password alone only obscures the header: the pages are read as they are.
    return h;
}

}  // namespace

int Table::AutonumberKey() const {
    for (const auto& ix : indexes)
        if (ix.kind == kPrimaryKey && ix.keys.size() == 1) {
            const int c = ix.keys.front().first;
            if (columns[static_cast<size_t>(c)].autonumber && columns[static_cast<size_t>(c)].kind == ColumnKind::Integer) return c;
        }
    return -1;
}

QString ReaderPath() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kReaderName));
    if (QCoreApplication::instance() && QFileInfo(beside).isExecutable()) return beside;
    return QString::fromUtf8(PROJEKAT_MDB_READER);
}

QString FreeName(const QString& dir, const QString& base, const QString& ext) {
    QString name = base + ext;
    for (int n = 1; QFileInfo::exists(QDir(dir).filePath(name)) || QFileInfo(QDir(dir).filePath(name)).isSymLink(); ++n)
        name = QStringLiteral("%1.%2%3").arg(base).arg(n).arg(ext);
    return QDir(dir).filePath(name);
}

QString ReportPathFor(const QString& target) {
    const QFileInfo info(target);
    return FreeName(info.absolutePath(), info.completeBaseName() + QStringLiteral(".import"), QStringLiteral(".txt"));
}

Report ReadInto(const QString& source, Sink& sink, const Options& options) {
    try {
        const HeaderInfo header = checkHeader(source);
        const QString reader = options.readerPath.isEmpty() ? ReaderPath() : options.readerPath;
        if (reader.isEmpty() || !QFileInfo(reader).isExecutable())
            throw db::Error(QStringLiteral("The reader of old database files (%1) is missing; reinstall the program.")
                                .arg(reader.isEmpty() ? QLatin1String(kReaderName) : reader));
        ReaderProcess process(reader, source, options);
        FrameSource frames(process, options, source);

        Report report;
        report.source = source;
        report.password = header.password;
        Schema schema;
        char tag = 0;
        std::string_view payload;
        bool gotFile = false, schemaDone = false, ended = false;
        struct RawRelation {
            QString name, child, parent;
            std::uint32_t flags;
            std::vector<std::pair<QString, QString>> columns;
        };
        std::vector<RawRelation> raw;
        std::set<size_t> streamed;
        size_t current = SIZE_MAX;
        std::int64_t currentRows = 0, done = 0, total = 0;
        std::vector<Value> values;
        std::vector<std::string> scratch;
        std::vector<OrphanCount> orphans;
        int autoKey = -1;

        try {
            while (!ended && frames.Next(tag, payload)) {
                Reader r(payload);
                if (tag == kFailure) fail(source, text(r.Bytes()));
                if (tag == kLoss && gotFile) {
                    const std::uint32_t ti = r.U32();
                    const QString what = text(r.Bytes());
                    if (ti == kWholeFile) report.lost << what;
                    else if (ti < report.tables.size()) report.tables[ti].lost << what;
                    else throw Garbage();
                    if (!r.AtEnd()) throw Garbage();
                    continue;
                }
                if (!gotFile) {
                    if (tag != kFile) throw Garbage();
                    schema.version = static_cast<int>(r.U32());
                    schema.codePage = static_cast<int>(r.U32());
                    schema.charset = text(r.Bytes());
                    report.format = formatName(schema.version);
                    if (schema.version == 0) report.charset = schema.charset;
                    gotFile = true;
                } else if (!schemaDone) {
                    switch (tag) {
                    case kNote: report.notes << text(r.Bytes()); break;
                    case kView: {
                        View v;
                        v.name = text(r.Bytes());
                        v.sql = text(r.Bytes());
                        if (v.name.isEmpty() || v.sql.isEmpty()) throw Garbage();
                        schema.views.push_back(std::move(v));
                        break;
                    }
                    case kTable: {
                        Table t;
                        t.name = text(r.Bytes());
                        t.rows = r.U32();
                        t.lastAutonumber = r.I64();
                        const std::uint32_t n = r.U32();
                        if (n == 0 || n > 4096 || t.name.isEmpty()) throw Garbage();
                        for (std::uint32_t i = 0; i < n; ++i) {
                            Column c;
                            c.name = text(r.Bytes());
                            c.oldType = r.U8();
                            // A Text column's size is in bytes: one a character in Jet 3's code
                            // page, two in the UCS-2 of the later formats (compressed or not).
                            // One that no Access writes (over 255 characters) is taken as none.
                            const std::uint32_t chars = r.U32() / (schema.version == 0 ? 1u : 2u);
                            if (c.oldType == kTextType && chars <= 255) c.size = static_cast<int>(chars);
                            c.autonumber = r.U8() != 0;
                            c.precision = r.U8();
                            c.scale = r.U8();
                            c.kind = kindOf(c.oldType);
                            if (c.name.isEmpty()) throw Garbage();
                            if (c.kind == ColumnKind::Unsupported && c.oldType != kLeftOut)
                                report.notes << QStringLiteral("column \"%1\" of table \"%2\" (type %3): its values are not brought over")
                                                    .arg(c.name, t.name)
                                                    .arg(c.oldType);
                            t.columns.push_back(std::move(c));
                        }
                        for (const auto& other : schema.tables)
                            if (other.name.compare(t.name, Qt::CaseInsensitive) == 0) throw Garbage();
                        TableReport tr;
                        tr.name = t.name;
                        tr.fileRows = t.rows;
                        report.tables.push_back(tr);
                        total += t.rows;
                        schema.tables.push_back(std::move(t));
                        break;
                    }
                    case kIndex: {
                        const std::uint32_t ti = r.U32();
                        if (ti >= schema.tables.size()) throw Garbage();
                        Table& t = schema.tables[ti];
                        Index ix;
                        ix.name = text(r.Bytes());
                        const auto kind = r.U8();
                        if (kind > kUniqueIndex) throw Garbage();
                        ix.kind = static_cast<IndexKind>(kind);
                        const std::uint32_t n = r.U32();
                        if (n == 0 || n > 10) throw Garbage();
                        for (std::uint32_t i = 0; i < n; ++i) {
                            const std::uint32_t c = r.U32();
                            const bool desc = r.U8() != 0;
                            if (c >= t.columns.size()) throw Garbage();
                            ix.keys.emplace_back(static_cast<int>(c), desc);
                        }
                        bool unsupported = false;
                        for (const auto& k : ix.keys)
                            if (t.columns[static_cast<size_t>(k.first)].kind == ColumnKind::Unsupported) unsupported = true;
                        if (unsupported) {
                            report.notes << QStringLiteral("index \"%1\" of table \"%2\": on a column that is not brought over")
                                                .arg(ix.name, t.name);
                            break;
                        }
                        if (ix.kind == kPrimaryKey)
                            for (const auto& other : t.indexes)
                                if (other.kind == kPrimaryKey) throw Garbage();
                        t.indexes.push_back(std::move(ix));
                        break;
                    }
                    case kRelation: {
                        RawRelation rel;
                        rel.name = text(r.Bytes());
                        rel.child = text(r.Bytes());
                        rel.parent = text(r.Bytes());
                        rel.flags = r.U32();
                        const std::uint32_t n = r.U32();
                        if (n > 32) throw Garbage();
                        for (std::uint32_t i = 0; i < n; ++i) {
                            QString a = text(r.Bytes());
                            QString b = text(r.Bytes());
                            rel.columns.emplace_back(std::move(a), std::move(b));
                        }
                        raw.push_back(std::move(rel));
                        break;
                    }
                    case kSchemaEnd: {
                        schemaDone = true;
                        auto find = [&](const QString& name) -> const Table* {
                            for (const auto& t : schema.tables)
                                if (t.name == name) return &t;
                            return nullptr;
                        };
                        auto hasColumn = [](const Table* t, const QString& name) {
                            for (const auto& c : t->columns)
                                if (c.name == name && c.kind != ColumnKind::Unsupported) return true;
                            return false;
                        };
                        for (auto& rr : raw) {
                            const Table* child = find(rr.child);
                            const Table* parent = find(rr.parent);
                            // The file's own bookkeeping between its system tables.
                            if (!child && !parent) continue;
                            bool ok = child && parent && !rr.columns.empty();
                            for (const auto& [cc, pc] : rr.columns)
                                ok = ok && hasColumn(child, cc) && hasColumn(parent, pc);
                            if (!ok) {
                                report.notes << QStringLiteral("relationship \"%1\" between \"%2\" and \"%3\": its tables or columns are not brought over")
                                                    .arg(rr.name, rr.child, rr.parent);
                                continue;
                            }
                            Relation rel;
                            rel.name = rr.name;
                            rel.child = rr.child;
                            rel.parent = rr.parent;
                            rel.columns = rr.columns;
                            rel.enforced = (rr.flags & 0x2) == 0;
                            rel.cascadeUpdate = (rr.flags & 0x100) != 0;
                            rel.cascadeDelete = (rr.flags & 0x1000) != 0;
                            rel.cascadeNull = (rr.flags & 0x2000) != 0;
                            schema.relations.push_back(std::move(rel));
                        }
                        for (const Relation& rel : schema.relations)
                            if (!rel.enforced) orphans.emplace_back(schema, rel);
                        describeKeys(schema, report);
                        sink.Begin(schema);
                        if (options.progress) options.progress(0, total, QString());
                        break;
                    }
                    default: throw Garbage();
                    }
                    if (!r.AtEnd()) throw Garbage();
                } else {
                    switch (tag) {
                    case kRows: {
                        if (current != SIZE_MAX) throw Garbage();
                        const std::uint32_t ti = r.U32();
                        if (ti >= schema.tables.size() || streamed.count(ti)) throw Garbage();
                        current = ti;
                        streamed.insert(ti);
                        currentRows = 0;
                        const Table& t = schema.tables[ti];
                        values.assign(t.columns.size(), Value());
                        scratch.assign(t.columns.size(), std::string());
                        autoKey = t.AutonumberKey();
                        sink.BeginTable(ti);
                        if (options.progress) options.progress(done, total, t.name);
                        break;
                    }
                    case kRow: {
                        if (current == SIZE_MAX) throw Garbage();
                        const Table& t = schema.tables[current];
                        TableReport& tr = report.tables[current];
                        ++tr.read;
                        for (size_t i = 0; i < t.columns.size(); ++i) {
                            const ColumnKind ck = t.columns[i].kind;
                            Value& v = values[i];
                            v = Value();
                            const auto vk = r.U8();
                            switch (vk) {
                            case kNull:
                                if (ck == ColumnKind::Boolean) throw Garbage();
                                break;
                            case kInt:
                                if (ck != ColumnKind::Integer && ck != ColumnKind::Boolean) throw Garbage();
                                v.type = Value::Int;
                                v.i = r.I64();
                                break;
                            case kReal:
                                if (ck != ColumnKind::Real) throw Garbage();
                                v.d = r.F64();
                                // NaN has no place in the engine; it would become NULL anyway.
                                if (v.d == v.d) v.type = Value::Real;
                                break;
                            case kDate: {
                                if (ck != ColumnKind::Date) throw Garbage();
                                auto d = JetDateText(r.F64());
                                if (!d) {
                                    ++tr.badDate;
                                    break;
                                }
                                scratch[i] = std::move(*d);
                                v.type = Value::Text;
                                v.bytes = scratch[i];
                                break;
                            }
                            case kMoney:
                            case kDecimal: {
                                if (ck != ColumnKind::Decimal) throw Garbage();
                                if (vk == kMoney) scratch[i] = MoneyText(r.I64());
                                else scratch[i] = std::string(r.Bytes());
                                if (!validDecimal(scratch[i])) {
                                    ++tr.unsupported;
                                    break;
                                }
                                if (SignificantDigits(scratch[i]) > 15) ++tr.rounded;
                                v.type = Value::Text;
                                v.bytes = scratch[i];
                                break;
                            }
                            case kText:
                            case kCutText:
                            case kBadText: {
                                if (ck != ColumnKind::Text) throw Garbage();
                                const std::uint32_t bad = vk == kBadText ? r.U32() : 0;
                                const std::string_view s = r.Bytes();
                                if (vk == kCutText) ++tr.cutText;
                                tr.unrepresentable += bad;
                                if (bad > 0 || !validUtf8(s)) {
                                    ++tr.badText;
                                    scratch[i] = text(s).toStdString();
                                    v.bytes = scratch[i];
                                } else {
                                    v.bytes = s;
                                }
                                v.type = Value::Text;
                                break;
                            }
                            case kBlob:
                                if (ck != ColumnKind::Blob) throw Garbage();
                                v.type = Value::Blob;
                                v.bytes = r.Bytes();
                                break;
                            case kLost: {
                                if (ck != ColumnKind::Text && ck != ColumnKind::Blob) throw Garbage();
                                ++tr.lostValues;
                                const std::string_view s = r.Bytes();
                                v.type = ck == ColumnKind::Text ? Value::Text : Value::Blob;
                                if (ck == ColumnKind::Text && !validUtf8(s)) {
                                    scratch[i] = text(s).toStdString();
                                    v.bytes = scratch[i];
                                } else {
                                    v.bytes = s;
                                }
                                break;
                            }
                            case kUnsupported:
                                if (ck != ColumnKind::Unsupported) throw Garbage();
                                ++tr.unsupported;
                                break;
                            default: throw Garbage();
                            }
                        }
                        if (!r.AtEnd()) throw Garbage();
                        if (autoKey >= 0 && values[static_cast<size_t>(autoKey)].type == Value::Int)
                            tr.nextNumber = std::max(tr.nextNumber, values[static_cast<size_t>(autoKey)].i + 1);
                        for (auto& o : orphans) o.Row(current, values);
                        sink.Row(values);
                        ++tr.written;
                        ++currentRows;
                        if (++done % 4096 == 0 && options.progress) options.progress(done, total, t.name);
                        break;
                    }
                    case kRowsEnd:
                        if (current == SIZE_MAX || r.U32() != static_cast<std::uint32_t>(currentRows) || !r.AtEnd()) throw Garbage();
                        sink.EndTable(current);
                        current = SIZE_MAX;
                        break;
                    case kEnd:
                        if (current != SIZE_MAX || streamed.size() != schema.tables.size()) throw Garbage();
                        ended = true;
                        break;
                    default: throw Garbage();
                    }
                }
            }
        } catch (const Malformed&) {
            throw Garbage();
        }
        if (!ended) {
            // The output stopped early: how the reader ended says why.
            const int status = process.Wait();
            if (WIFSIGNALED(status))
                fail(source, QStringLiteral("the reader of old files stopped unexpectedly (%1); the file is probably damaged")
                                 .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status)))));
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                throw db::Error(QStringLiteral("The reader of old database files (%1) could not be started; reinstall the program.").arg(reader));
            fail(source, QStringLiteral("the reader of old files stopped before the end of the file; the file is probably damaged"));
        }
        char extra;
        std::string_view rest;
        if (frames.Next(extra, rest)) throw Garbage();
        const int status = process.Wait();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail(source, QStringLiteral("the reader of old files stopped unexpectedly at the end; the file is probably damaged"));
        if (options.progress) options.progress(done, total, QString());
        if (report.Losses() > 0) {
            if (!options.acceptLosses) {
                const QStringList lines = report.LossLines();
                QString why = lines.first();
                if (lines.size() > 1) why += QStringLiteral(" (and %1 more loss(es))").arg(lines.size() - 1);
                throw LossError(QStringLiteral("The file '%1' could not be read whole: %2; nothing was brought over.").arg(source, why),
                                report);
            }
            report.lossesAccepted = true;
        }
        for (const auto& o : orphans) report.tables[o.Child()].orphans += o.Orphans();
        sink.Finish(report);
        return report;
    } catch (const Garbage&) {
        sink.Abort();
        fail(source, QStringLiteral("the reader of old files sent data that makes no sense; the file is probably damaged"));
    } catch (const CancelledError&) {
        sink.Abort();
        throw;
    } catch (const LossError&) {
        sink.Abort();
        throw;
    } catch (const db::Error& e) {
        sink.Abort();
        // The writer's failures (a broken key, a full disk) name no old file of their own.
        if (e.message().contains(source)) throw;
        throw db::Error(QStringLiteral("The file '%1' could not be brought over: %2").arg(source, e.message()), e.kind(), e.code());
    } catch (...) {
        sink.Abort();
        throw;
    }
}

Report ReadIntoFile(const QString& source, SqliteSink& sink, const Options& options) {
    sink.SetCancel(options.cancel);
    if (options.maxPageCount > 0) sink.SetMaxPageCount(options.maxPageCount);
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    const QString kCancelled = QStringLiteral("The import was cancelled; nothing was written.");
    try {
        // Reading and checking the stream on this thread, writing the file on another.
        ThreadedSink threaded(sink);
        Report report = ReadInto(QFileInfo(source).absoluteFilePath(), threaded, options);
        if (cancelled()) throw CancelledError(kCancelled);
        return report;
    } catch (const CancelledError&) {
        throw;
    } catch (const db::Error& e) {
        // The engine's own "interrupted" is the user's cancel too.
        if (cancelled()) throw CancelledError(kCancelled);
        throw;
    }
}

namespace {

// Takes the rows and keeps none.
class NoSink : public Sink {
public:
    void Begin(const Schema&) override {}
    void BeginTable(size_t) override {}
    void Row(const std::vector<Value>&) override {}
    void EndTable(size_t) override {}
    void Finish(Report&) override {}
    void Abort() noexcept override {}
};

}  // namespace

Report CheckFile(const QString& source, const Options& options) {
    NoSink sink;
    Options checking = options;
    checking.acceptLosses = true;
    Report report = ReadInto(QFileInfo(source).absoluteFilePath(), sink, checking);
    report.lossesAccepted = false;
    if (options.cancel && options.cancel->load()) throw CancelledError(QStringLiteral("The check was cancelled."));
    return report;
}

Report ImportFile(const QString& source, const QString& target, const Options& options) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    if (QFileInfo::exists(absolute) || QFileInfo(absolute).isSymLink())
        throw db::Error(QStringLiteral("The file '%1' already exists; it is not overwritten. Name a new file.").arg(absolute));
    SqliteSink sink(absolute);
    Report report = ReadIntoFile(source, sink, options);
    sink.Publish();
    report.target = absolute;
    return report;
}

QString WriteReport(const Report& report) {
    const QString path = ReportPathFor(report.target);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return QString();
    if (file.write(report.Text().toUtf8()) < 0 || !file.flush()) {
        file.close();
        file.remove();
        return QString();
    }
    return path;
}

}  // namespace imp
