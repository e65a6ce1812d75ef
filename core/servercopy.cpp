#include "core/servercopy.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/goodslookup.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlRecord>

namespace {

using Schema::Type;

struct SourceColumn
{
    QString name;
    Type type;
};

// A table of the file that this build does not define keeps its columns, typed by what SQLite
// made of their declared types.
Type typeOfDeclared(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return Type::Integer;
    if (d.contains(QLatin1String("NUM")) || d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("DOUB"))
        || d.contains(QLatin1String("FLOA")))
        return Type::Number;
    return Type::Text;
}

// The file's own tables: neither SQLite's nor the goods lookup index (the server has none).
QStringList sourceTables(const Database &source)
{
    QStringList out;
    for (const QSqlRecord &r : source.rows(QStringLiteral("select name from sqlite_master where type='table' "
                                                          "and name not like 'sqlite\\_%' escape '\\' order by rowid"))) {
        const QString name = r.value(0).toString();
        if (name.startsWith(GoodsLookup::IndexTable, Qt::CaseInsensitive))
            continue;
        out << name;
    }
    return out;
}

QVector<SourceColumn> sourceColumns(const Database &source, const QString &table)
{
    const Schema::Table *known = Schema::table(table);
    QVector<SourceColumn> out;
    // The table name is one of the file's own, read from sqlite_master above.
    for (const QSqlRecord &r : source.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        SourceColumn c{r.value(QStringLiteral("name")).toString(), typeOfDeclared(r.value(QStringLiteral("type")).toString())};
        if (known) {
            for (const Schema::Column &k : known->columns) {
                if (k.name.compare(c.name, Qt::CaseInsensitive) == 0) {
                    c.name = k.name;
                    c.type = k.type == Type::Flag ? Type::Integer : k.type;
                }
            }
        }
        out << c;
    }
    return out;
}

struct Refusal
{
    QString what;
};

QString shortest(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The value as the server's column takes it, or a Refusal saying why not. Numbers go as their
// exact decimal text, so nothing is rounded on the way.
QVariant converted(const QVariant &value, Type type)
{
    if (value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    const bool isNumber = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
                          || value.typeId() == QMetaType::Int;
    switch (type) {
    case Type::Text:
        return isNumber && value.typeId() == QMetaType::Double ? shortest(value.toDouble()) : value.toString();
    case Type::DateTime: {
        const QString text = value.toString();
        if (text.isEmpty())
            return text;
        static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
        if (!shape.match(text.trimmed()).hasMatch() || !Database::toDateTime(text).isValid())
            throw Refusal{QStringLiteral("不是日期")};
        return text;
    }
    case Type::Number: {
        if (value.typeId() == QMetaType::Double)
            return shortest(value.toDouble());
        if (isNumber)
            return QString::number(value.toLongLong());
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) // the programs read an empty amount as 0, as they read NULL
            return QVariant(QMetaType(QMetaType::QString));
        bool ok = false;
        text.toDouble(&ok);
        static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        if (!ok || !decimal.match(text).hasMatch())
            throw Refusal{QStringLiteral("不是数字")};
        return text;
    }
    case Type::Integer:
    case Type::Flag: {
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return value.toLongLong();
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            if (d == double(qint64(d)))
                return qint64(d);
            throw Refusal{QStringLiteral("不是整数")};
        }
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return QVariant(QMetaType(QMetaType::QString));
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (!ok)
            throw Refusal{QStringLiteral("不是整数")};
        return n;
    }
    }
    return value;
}

QString serverColumnType(Type type)
{
    Schema::Column c{QStringLiteral("x"), type};
    return Schema::columnDefinition(c, Database::Engine::PostgreSQL).mid(2);
}

class Copier
{
public:
    Copier(Database &source, Database &target)
        : m_source(source)
        , m_target(target)
    {
    }

    void copyTable(const QString &table)
    {
        const QVector<SourceColumn> columns = sourceColumns(m_source, table);
        if (columns.isEmpty())
            return;
        prepareTarget(table, columns);
        QStringList names;
        for (const SourceColumn &c : columns)
            names << c.name;
        const QString head = QStringLiteral("insert into %1 (%2) values ").arg(table, names.join(QStringLiteral(", ")));
        const QString oneRow = QLatin1Char('(') + QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');

        QSqlQuery rows = m_source.exec(QStringLiteral("select %1 from \"%2\" order by rowid")
                                           .arg(QStringList(names).replaceInStrings(QRegularExpression(QStringLiteral("^(.*)$")),
                                                                                    QStringLiteral("\"\\1\""))
                                                    .join(QStringLiteral(", ")),
                                                table));
        QVector<QVariantList> batch;
        int firstRow = 1;
        int rowNumber = 0;
        auto flush = [&] {
            if (batch.isEmpty())
                return;
            insertBatch(table, names, head, oneRow, batch, firstRow);
            firstRow += batch.size();
            batch.clear();
        };
        const int perBatch = std::max(1, 8000 / int(names.size()));
        while (rows.next()) {
            ++rowNumber;
            QVariantList values;
            values.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = rows.value(i);
                try {
                    values << converted(v, columns.at(i).type);
                } catch (const Refusal &r) {
                    throw DbError(QStringLiteral("表 %1 第 %2 行 %3 列的值“%4”%5，服务器不接受。")
                                      .arg(table)
                                      .arg(rowNumber)
                                      .arg(columns.at(i).name, v.toString(), r.what));
                }
            }
            batch << values;
            if (batch.size() >= perBatch)
                flush();
        }
        rows.finish();
        flush();
    }

private:
    // Our tables exist already (the schema steps made them); a table of the file's own, or a
    // column this build does not know, is added as the file has it.
    void prepareTarget(const QString &table, const QVector<SourceColumn> &columns)
    {
        if (!m_target.hasTable(table)) {
            QStringList defs;
            for (const SourceColumn &c : columns)
                defs << c.name + QLatin1Char(' ') + serverColumnType(c.type);
            defs << Database::SurrogateKey + QStringLiteral(" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
            m_target.execute(QStringLiteral("create table %1 (%2)").arg(table, defs.join(QStringLiteral(", "))));
            return;
        }
        const QStringList present = m_target.columns(table);
        for (const SourceColumn &c : columns) {
            bool found = false;
            for (const QString &p : present)
                found = found || p.compare(c.name, Qt::CaseInsensitive) == 0;
            if (!found)
                m_target.execute(QStringLiteral("alter table %1 add column %2 %3").arg(table, c.name, serverColumnType(c.type)));
        }
    }

    // Many rows per statement; when the server refuses one, the batch is undone to its
    // savepoint and its rows are tried one by one to name the first refused.
    void insertBatch(const QString &table, const QStringList &names, const QString &head, const QString &oneRow,
                     const QVector<QVariantList> &batch, int firstRow)
    {
        QVariantList all;
        QStringList tuples;
        for (const QVariantList &row : batch) {
            all += row;
            tuples << oneRow;
        }
        m_target.exec(QStringLiteral("SAVEPOINT batch")).finish();
        try {
            m_target.execute(head + tuples.join(QLatin1Char(',')), all);
            m_target.exec(QStringLiteral("RELEASE batch")).finish();
            return;
        } catch (const DbError &) {
            m_target.exec(QStringLiteral("ROLLBACK TO batch")).finish();
        }
        for (int i = 0; i < batch.size(); ++i) {
            refuseRepeatedKey(table, names, batch.at(i), firstRow + i);
            try {
                m_target.execute(head + oneRow, batch.at(i));
            } catch (const DbError &e) {
                throw DbError(QStringLiteral("表 %1 第 %2 行，服务器不接受：%3").arg(table).arg(firstRow + i).arg(e.text()));
            }
        }
        m_target.exec(QStringLiteral("RELEASE batch")).finish();
    }

    // A row repeating the unique key of one copied before it, by the server's own comparison
    // (codes without regard to case), is named with its key columns.
    void refuseRepeatedKey(const QString &table, const QStringList &names, const QVariantList &row, int rowNumber)
    {
        const Schema::Table *known = Schema::table(table);
        if (!known || known->uniqueKey.isEmpty())
            return;
        QStringList conditions;
        QStringList shown;
        QVariantList values;
        for (const QString &key : known->uniqueKey) {
            const qsizetype at = names.indexOf(key);
            if (at < 0 || row.at(at).isNull())
                return; // NULLs never clash
            conditions << key + QStringLiteral(" = ?");
            shown << QStringLiteral("“%1”").arg(row.at(at).toString());
            values << row.at(at);
        }
        if (m_target.exists(QStringLiteral("select 1 from %1 where %2").arg(table, conditions.join(QStringLiteral(" and "))), values))
            throw DbError(QStringLiteral("表 %1 第 %2 行 %3 列的值%4与前面的行重复（不区分大小写），服务器不接受。")
                              .arg(table)
                              .arg(rowNumber)
                              .arg(known->uniqueKey.join(QStringLiteral("、")), shown.join(QStringLiteral("、"))));
    }

    Database &m_source;
    Database &m_target;
};

} // namespace

namespace ServerCopy {

bool snapshot(const QString &shopFile, const QString &copyPath, QString *error)
{
    // Only read: the shop's file is left byte for byte as it was, whatever follows.
    Database shop(QStringLiteral("servercopy-snapshot"));
    if (!shop.openReadOnly(shopFile, error))
        return false;
    try {
        shop.exec(QStringLiteral("VACUUM INTO ?"), {copyPath}).finish();
    } catch (const DbError &e) {
        if (error)
            *error = QStringLiteral("无法读取数据库文件 %1：%2").arg(shopFile, e.text());
        return false;
    }
    return true;
}

bool copy(Database &source, Database &target, QString *error, const Progress &progress)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!target.isServer() || !target.isOpen())
        return fail(QStringLiteral("没有连接数据库服务器"));
    if (source.isServer() || !source.isOpen())
        return fail(QStringLiteral("没有打开数据库文件"));
    QString upgradeError;
    if (!SchemaUpgrade::upgrade(source, &upgradeError))
        return fail(upgradeError);
    try {
        // Tables of another program, or of a copy begun by hand, would mix with ours.
        if (target.exists(QStringLiteral("select 1 from information_schema.tables where table_schema = current_schema()")))
            return fail(QStringLiteral("%1 上已有数据表，只能复制到空的数据库中。").arg(target.location()));
        const QStringList tables = sourceTables(source);
        {
            Transaction tx(target);
            for (const SchemaUpgrade::Step &step : SchemaUpgrade::steps())
                step.apply(target);
            target.setSchemaVersion(SchemaUpgrade::latestVersion());
            // The steps add some first rows of their own; the file has them already.
            for (const Schema::Table &t : Schema::tables())
                target.execute(QStringLiteral("delete from %1").arg(t.name));
            // The goods lookup's indexes are made once over the whole catalogue, not row by row.
            GoodsLookup::dropIndex(target);
            Copier copier(source, target);
            for (int i = 0; i < tables.size(); ++i) {
                if (progress)
                    progress(tables.at(i), i, tables.size());
                copier.copyTable(tables.at(i));
            }
            GoodsLookup::createIndex(target);
            tx.commit();
        }
        if (progress)
            progress(QString(), tables.size(), tables.size());
        // Only the tables copied: a plain ANALYZE by a database owner who is not a superuser
        // warns about every shared catalogue it may not touch.
        if (!tables.isEmpty())
            target.execute(QStringLiteral("ANALYZE %1").arg(tables.join(QStringLiteral(", "))));
    } catch (const DbError &e) {
        return fail(QStringLiteral("复制到数据库服务器失败，服务器上的数据没有任何改变：%1").arg(e.text()));
    }
    return true;
}

} // namespace ServerCopy
