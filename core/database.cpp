#include "core/database.h"

#include "core/decimal.h"
#include "core/messages.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>

#include <algorithm>
#include <cmath>

namespace {

QVariant bindable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::quantize(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().isValid() ? QVariant(Database::dateText(value.toDate()))
                                        : QVariant(QMetaType(QMetaType::QString));
    case QMetaType::QDateTime:
        return value.toDateTime().isValid()
                   ? QVariant(Database::dateTimeText(value.toDateTime()))
                   : QVariant(QMetaType(QMetaType::QString));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

bool isBusy(const QSqlError &error)
{
    const QString native = error.nativeErrorCode();
    return native == QLatin1String("5") || native == QLatin1String("6")
           || error.databaseText().contains(QLatin1String("locked"), Qt::CaseInsensitive);
}

QString errorText(const QSqlError &error)
{
    if (isBusy(error))
        return Database::busyText();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

} // namespace

DbError::DbError(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

Database::Database(QString connectionName)
    : m_name(std::move(connectionName))
{
}

Database::~Database()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && handle().isOpen();
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = handle();
        if (db.isOpen())
            db.close();
    }
    endGuards(0);
    m_path.clear();
}

bool Database::open(const QString &path, QString *error)
{
    close();
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        close();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(QStringLiteral("找不到数据库文件：%1").arg(path));
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("无法打开数据库文件：%1").arg(path));
        // SQLite would take an empty file as a new database and open it.
        const QByteArray header = file.read(16);
        if (header != QByteArrayLiteral("SQLite format 3\0"))
            return fail(QStringLiteral("不是本系统的数据库文件：%1").arg(path));
    }
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? handle()
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=8000"));
    if (!db.open())
        return fail(db.lastError().text());
    m_path = info.absoluteFilePath();
    try {
        configure();
        scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &e) {
        return fail(QStringLiteral("不是本系统的数据库文件：%1（%2）").arg(path, e.text()));
    }
    return true;
}

bool Database::create(const QString &path, QString *error)
{
    close();
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("文件已存在：%1").arg(path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? handle()
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=8000"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    m_path = QFileInfo(path).absoluteFilePath();
    try {
        configure();
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        close();
        return false;
    }
    return true;
}

void Database::configure()
{
    exec(QStringLiteral("PRAGMA journal_mode=WAL")).finish();
    exec(QStringLiteral("PRAGMA busy_timeout=8000")).finish();
    exec(QStringLiteral("PRAGMA synchronous=NORMAL")).finish();
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params) const
{
    QSqlQuery query = prepare(sql);
    run(query, params);
    return query;
}

QSqlQuery Database::prepare(const QString &sql) const
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(errorText(query.lastError()));
    return query;
}

void Database::run(QSqlQuery &query, const QVariantList &params) const
{
    try {
        for (int i = 0; i < params.size(); ++i)
            query.bindValue(i, bindable(params.at(i)));
    } catch (const Decimal::RangeError &e) {
        throw DbError(e.text());
    }
    if (!query.exec())
        throw DbError(errorText(query.lastError()));
}

int Database::execute(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant Database::scalar(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

QVector<QSqlRecord> Database::rows(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    QVector<QSqlRecord> out;
    while (q.next())
        out.append(q.record());
    q.finish();
    return out;
}

bool Database::exists(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    const bool found = q.next();
    q.finish();
    return found;
}

bool Database::hasTable(const QString &table) const
{
    return exists(QStringLiteral("select 1 from sqlite_master where type='table' and name=? collate nocase"),
                  {table});
}

QString Database::insertionOrder() const
{
    return QStringLiteral("rowid");
}

QStringList Database::columns(const QString &table) const
{
    QStringList out;
    const QSqlRecord rec = handle().record(table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

// An active guard sits in m_guards at its own level; a guard leaves it when it ends.
void Database::begin(Transaction *guard)
{
    const int level = guard->m_level;
    if (level == 0)
        exec(QStringLiteral("BEGIN IMMEDIATE")).finish();
    else
        exec(QStringLiteral("SAVEPOINT sp%1").arg(level)).finish();
    m_guards.append(guard);
}

void Database::commit(Transaction *guard)
{
    const int level = guard->m_level;
    // Releasing an outer level under an open inner one would leave the inner guard to roll
    // back work its caller believes committed.
    if (level != transactionDepth() - 1)
        throw std::logic_error("Transaction::commit while an inner transaction is still open");
    if (level == 0)
        exec(QStringLiteral("COMMIT")).finish();
    else
        exec(QStringLiteral("RELEASE sp%1").arg(level)).finish();
    m_guards.removeLast();
}

void Database::rollback(Transaction *guard)
{
    const int level = guard->m_level;
    try {
        if (level == 0) {
            exec(QStringLiteral("ROLLBACK")).finish();
        } else {
            exec(QStringLiteral("ROLLBACK TO sp%1").arg(level)).finish();
            exec(QStringLiteral("RELEASE sp%1").arg(level)).finish();
        }
    } catch (const DbError &) {
        // SQLite may already have rolled back on its own (for example after a full disk).
    }
    endGuards(level + 1);
    m_guards.resize(level);
}

// Guards of levels that ended under them: rolled back with an outer level, or a closed connection.
void Database::endGuards(int fromLevel)
{
    for (int i = fromLevel; i < transactionDepth(); ++i) {
        m_guards.at(i)->m_active = false;
        Messages::release();
    }
    m_guards.resize(std::min(fromLevel, transactionDepth()));
}

QString Database::dateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Database::dateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QDateTime Database::toDateTime(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    const QString text = stored.toString().trimmed();
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QDate Database::toDate(const QVariant &stored)
{
    return toDateTime(stored).date();
}

double Database::toNumber(const QVariant &stored)
{
    if (stored.isNull())
        return 0.0;
    bool ok = false;
    const double v = stored.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0.0;
    // A stored value beyond the range comes back as it is: shown and compared, never wrapped;
    // a sum or a write of it is refused by Decimal.
    return Decimal::inRange(v) ? Decimal::quantize(v) : v;
}

QString Database::escapeLike(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('%'), QLatin1String("\\%"));
    out.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return out;
}

QVariant Database::boundValue(const QVariant &value)
{
    return bindable(value);
}

QString Database::busyText()
{
    return QStringLiteral("数据库正被其他程序使用，请稍后再试！");
}

Transaction::Transaction(Database &db)
    : m_db(db)
    , m_level(db.transactionDepth())
{
    m_db.begin(this);
    Messages::holdBack();
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    try {
        m_db.commit(this);
    } catch (const DbError &) {
        rollback();
        throw;
    }
    m_active = false;
    Messages::release();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_db.rollback(this);
    m_active = false;
    Messages::release();
}
