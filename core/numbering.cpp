/*
 * Draws and records daily bill numbers made of the day as yyyyMMdd, the user code and a
 * zero-padded serial. A short form cuts out characters 8 to 11. next reads today's counter for a
 * user and type from GG_XZ inside a write transaction and returns the first later serial that no
 * header or line table uses; it does not raise the counter itself. commit parses a saved number
 * back to its serial and moves the counter up to it, so the next draw starts after it.
 */
#include "core/numbering.h"

#include "core/clock.h"
#include "core/database.h"

#include <QSqlRecord>

#include <algorithm>

namespace {

constexpr int FullSerialDigits = 5;

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

bool allDigits(const QString &text)
{
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The serial at the end of `number` when it is `prefix` followed by exactly `digits` digits.
int serialAfter(const QString &number, const QString &prefix, int digits)
{
    // Size is checked first, so a longer ID that shares the prefix gives 0. A result of 0 also
    // means no match, which is why serial 0 is never drawn.
    if (number.size() != prefix.size() + digits || !number.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QString tail = number.right(digits);
    return allDigits(tail) ? tail.toInt() : 0;
}

} // namespace

BillNumbering::BillNumbering(Database &db, QString userCode, bool shortMode)
    : m_db(db)
    , m_user(std::move(userCode))
    , m_short(shortMode)
{
}

QString BillNumbering::format(const QDate &day, int serial) const
{
    const QString full = dayText(day) + m_user + QString::number(serial).rightJustified(FullSerialDigits, u'0');
    // Code "0007" with serial 42 gives day + "0007" + "00042", or in short form day + "00042".
    // Code "12" loses "12" and two padding zeros, which leaves day + "042".
    return m_short ? full.left(8) + full.mid(12) : full;
}

int BillNumbering::serialDigits() const
{
    // The cut at fixed positions keeps as many serial digits as the code has characters
    // plus one, at most all five.
    return m_short ? std::min<int>(FullSerialDigits, m_user.size() + 1) : FullSerialDigits;
}

// The result is 10^digits − 1: 99999 for five digits, or 999 for a two-character code in short
// form.
int BillNumbering::capacity() const
{
    int n = 1;
    for (int i = 0; i < serialDigits(); ++i)
        n *= 10;
    return n - 1;
}

int BillNumbering::serialOf(const QString &number, const QDate &day) const
{
    const QString n = number.trimmed();
    // Either form: the short-number switch may have changed between drawing and saving.
    if (const int full = serialAfter(n, dayText(day) + m_user, FullSerialDigits))
        return full;
    const int digits = std::min<int>(FullSerialDigits, m_user.size() + 1);
    return serialAfter(n, dayText(day) + m_user.mid(4), digits);
}

QSet<int> BillNumbering::serialsInUse(const DocumentKind &kind, const QDate &day) const
{
    const int digits = serialDigits();
    const QString sample = format(day, 1);
    const QString prefix = sample.left(sample.size() - digits);
    // The string range only narrows the query. serialAfter below still rejects IDs whose length or
    // tail does not fit, such as longer IDs that sort inside the range.
    const QVariantList range{prefix + QString(digits, u'0'), prefix + QString(digits, u'9')};
    QSet<int> used;
    for (const QString &table : {kind.headerTable, kind.lineTable}) {
        if (table.isEmpty())
            continue;
        const auto rows = m_db.rows(QStringLiteral("select distinct ID from %1 where ID between ? and ?").arg(table), range);
        for (const QSqlRecord &row : rows) {
            if (const int serial = serialAfter(row.value(0).toString(), prefix, digits))
                used.insert(serial);
        }
    }
    return used;
}

BillNumbering::Draw BillNumbering::next(const QString &typeCode) const
{
    Draw draw;
    const DocumentKind *kind = DocumentKinds::find(typeCode);
    if (!kind) {
        draw.status = Status::UnknownType;
        draw.message = QStringLiteral("未知的单据类型“%1”，无法生成单号！").arg(typeCode);
        return draw;
    }
    const QDate day = Clock::today();
    // Serials are padded to a fixed width, so serial 1 gives the length of every number drawn that
    // day.
    if (format(day, 1).size() > MaxNumberLength) {
        draw.status = Status::NumberTooLong;
        draw.message = QStringLiteral("员工编码“%1”太长，单号将超过%2个字符，无法生成单号！请修改员工编码。")
                           .arg(m_user)
                           .arg(MaxNumberLength);
        return draw;
    }

    // Read and write under one write lock, so two programs drawing at once see each other.
    Transaction tx(m_db);
    const QVariantList key{m_user, kind->typeCode, dayText(day)};
    const auto rows = m_db.rows(QStringLiteral("select DJSL from GG_XZ where YGBM=? and DJLX=? and RQ=?"), key);
    qint64 last = 0;
    // When there is no row for today, the rows of earlier days for this user and type are deleted
    // and a zero counter is inserted. This keeps one row per user and type.
    if (rows.isEmpty()) {
        m_db.execute(QStringLiteral("delete from GG_XZ where YGBM=? and DJLX=?"), {m_user, kind->typeCode});
        m_db.execute(QStringLiteral("insert into GG_XZ (YGBM, DJLX, RQ, DJSL) values (?, ?, ?, 0)"), key);
    } else {
        for (const QSqlRecord &row : rows)
            last = std::max<qint64>(last, row.value(0).toLongLong());
    }

    const QSet<int> used = serialsInUse(*kind, day);
    qint64 serial = last + 1;
    while (serial <= capacity() && used.contains(static_cast<int>(serial)))
        ++serial;
    if (serial > capacity()) {
        // Rolling back also undoes the reset above.
        tx.rollback();
        draw.status = Status::Exhausted;
        draw.message = QStringLiteral("今天的%1单号已用完（最多%2张），无法生成新单号！").arg(kind->caption).arg(capacity());
        return draw;
    }
    tx.commit();
    draw.number = format(day, static_cast<int>(serial));
    return draw;
}

bool BillNumbering::commit(const QString &typeCode, const QString &number) const
{
    const DocumentKind *kind = DocumentKinds::find(typeCode);
    if (!kind)
        return false;
    const QDate day = Clock::today();
    const int serial = serialOf(number, day);
    // The serial is 0 when the number matches neither form for today, for example when the day
    // changed after drawing. The update only moves DJSL forward, and false comes back when no row
    // changed.
    if (serial <= 0)
        return false;
    // One statement: it cannot interleave with another program's drawing or confirming. A
    // document's save runs it inside its own transaction and goes on when it fails.
    return m_db.executeTolerated(QStringLiteral("update GG_XZ set DJSL=? where YGBM=? and DJLX=? and RQ=? "
                                       "and (DJSL is null or DJSL<?)"),
                        {serial, m_user, kind->typeCode, dayText(day), serial})
           > 0;
}
