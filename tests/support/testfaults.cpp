/*
 * Injects failures for tests: triggers that reject writes on SQLite or the server, a process-wide
 * statement probe that rejects selects naming a table, a lowered file size limit, and a tmpfs
 * mount of fixed size. Each guard class undoes its change in its destructor, so it must outlive
 * the code under test. The read guard keeps its pattern and message in file-level variables: a
 * second guard replaces the first's, and ending either clears the probe.
 */
#include "tests/support/testfaults.h"

#include "core/database.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

namespace TestFaults {

namespace {

// Makes an SQL string literal by doubling single quotes: it's becomes 'it''s'.
QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Shared between the guard and the probe, which is a plain function and cannot capture them.
QRegularExpression failedRead;
QString failedReadText;

// Returns the failure text for a select that names the table after from or join, and an empty
// string for every other statement, inserts and updates of the table included.
QString refuseRead(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive) && failedRead.match(sql).hasMatch()
               ? failedReadText
               : QString();
}

} // namespace

FailedReads::FailedReads(const QString &table, const QString &message)
{
    // The table name is escaped and bounded by word boundaries, so for BM_YG the pattern matches
    // "from bm_yg" but not "from BM_YG2".
    failedRead = QRegularExpression(QStringLiteral("\\b(from|join)\\s+%1\\b").arg(QRegularExpression::escape(table)),
                                    QRegularExpression::CaseInsensitiveOption);
    failedReadText = message;
    Database::setStatementProbe(refuseRead);
}

FailedReads::~FailedReads()
{
    Database::setStatementProbe(nullptr);
}

void refuse(const Database &db, const QString &name, const QString &table, const QString &event,
            const QString &message, const QString &when)
{
    // On the server a plpgsql function raises the message and a row trigger calls it; the function
    // is named after the trigger, so allow can drop both from the name alone.
    if (db.isServer()) {
        db.execute(QStringLiteral("create or replace function %1_refuse() returns trigger language plpgsql as "
                                  "$$ begin raise exception %2; end $$")
                       .arg(name, literal(message)));
        // With name t, event "update" and when "new.BM='03'" this runs: create trigger t before
        // update on <table> for each row when (new.BM='03') execute function t_refuse().
        db.execute(QStringLiteral("create trigger %1 before %2 on %3 for each row %4 execute function %1_refuse()")
                       .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(when)));
        return;
    }
    // SQLite needs no separate function: the trigger body aborts the statement with the message,
    // and the condition goes in without brackets.
    db.execute(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, %5); end")
                   .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("when %1").arg(when),
                        literal(message)));
}

void allow(const Database &db, const QString &name, const QString &table)
{
    if (db.isServer()) {
        db.execute(QStringLiteral("drop trigger if exists %1 on %2").arg(name, table));
        db.execute(QStringLiteral("drop function if exists %1_refuse()").arg(name));
        return;
    }
    // On SQLite a trigger is dropped by name alone, so the table is not used there.
    db.execute(QStringLiteral("drop trigger if exists %1").arg(name));
}

FullDisk::FullDisk(qint64 bytes)
{
    // Past the limit the kernel would send SIGXFSZ and end the process; with the signal ignored
    // the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; the old one is kept for the destructor.
    m_before = limit.rlim_cur;
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Puts back the saved soft limit; the hard limit was never touched.
    limit.rlim_cur = rlim_t(m_before);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

SmallFilesystem::SmallFilesystem(const QString &folder, qint64 bytes)
    : m_folder(folder)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    // The size option caps the tmpfs at the given bytes; on failure m_mounted stays false and the
    // reason carries the system's error text.
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_reason = QStringLiteral("mounting a tmpfs needs root (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

SmallFilesystem::~SmallFilesystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void SmallFilesystem::fill()
{
    QFile filler(m_folder + QStringLiteral("/filler"));
    // Unbuffered, so each block goes to the filesystem at once and a full tmpfs shows as a short
    // or failed write, which ends the loop.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
}

} // namespace TestFaults
