#include "rules/reports/stocksummary.h"

#include "core/database.h"
#include "core/parallelreads.h"
#include "core/decimal.h"
#include "core/rowreader.h"
#include "core/textutil.h"
#include "rules/reports/approvedlines.h"
#include "rules/reports/groupedsums.h"
#include "rules/reports/reportrun.h"

#include <QSqlRecord>

#include <algorithm>

namespace {

using Kind = RowReader::Cell::Kind;

QString text(const RowReader::Cell &cell)
{
    return cell.kind == Kind::Text ? QString::fromUtf8(cell.utf8)
           : cell.kind == Kind::Number ? Decimal::toText(cell.number)
                                      : QString();
}

void add(StockSummary::Figure &figure, double amount)
{
    figure = Decimal::quantize(figure.value_or(0.0) + amount);
}

QVariant shown(const StockSummary::Figure &f)
{
    return f ? QVariant(*f) : QVariant();
}

enum class Into { In, Out, Stocktake };

struct Movement
{
    const char *header;
    const char *lines;
    const char *quantity;
    Into into;
};

// In the order the quantities are added: receipts and sales returns come in, sales and
// purchase returns go out, a stocktake's gain comes in and its loss goes out.
const Movement Movements[] = {
    {"RKD_ZB", "RKD_MX", "SL", Into::In},  {"XTD_ZB", "XTD_MX", "SL", Into::In},
    {"XSD_ZB", "XSD_MX", "SL", Into::Out}, {"THD_ZB", "THD_MX", "SL", Into::Out},
    {"PDD_ZB", "PDD_MX", "YKSL", Into::Stocktake},
};

} // namespace

QString StockSummary::deletedNote()
{
    return QStringLiteral("该商品可能已删除！");
}

QDate StockSummary::firstDay()
{
    return QDate(1905, 1, 1);
}

StockSummary::StockSummary(QString category)
    : m_category(std::move(category))
{
}

int StockSummary::lineFor(const QByteArray &folded, const QString &code)
{
    const auto found = m_lineOf.find(folded);
    int i = found == m_lineOf.end() ? -1 : found->second;
    if (i < 0) {
        i = int(m_lines.size());
        m_lineOf.emplace(folded, i);
        m_folded.append(folded);
        m_opening.append(Opening());
        Line line;
        line.code = code;
        m_lines.append(line);
    } else if (code != m_lines.at(i).code && code < m_lines.at(i).code) {
        // Of spellings that differ in case only the first in byte order, whatever order the
        // lines come in (they differ first in an ASCII letter, where UTF-16 orders as bytes).
        m_lines[i].code = code;
    }
    return i;
}

void StockSummary::addMovements(Database &db, ParallelReads &reads, const QVector<std::pair<QDate, QDate>> &ranges,
                                const std::function<void()> &step)
{
    QVector<ApprovedLines::Range> spans;
    for (const auto &r : ranges)
        spans.append({r.first, r.second});
    const bool opening = ranges.size() == 2;
    QString category;
    QVariantList params;
    if (!m_category.isEmpty()) {
        // The category and every category whose code begins with it.
        category = QStringLiteral(" and M.SPBM in (select BM from BM_SP where LB like ? escape '\\')");
        params << Database::escapeLike(m_category) + QLatin1Char('%');
    }
    // Per goods code, movement table and range, added up in memory in one set of groups: a
    // line with no quantity still counts the goods as moved.
    const int tables = int(std::size(Movements));
    const int columns = tables * int(spans.size());
    // Each table's ranges are read a few days at a time on several connections, on one snapshot.
    struct Part
    {
        int table;
        ApprovedLines::Slice slice;
    };
    QVector<Part> parts;
    for (int t = 0; t < tables; ++t)
        for (const ApprovedLines::Slice &slice : ApprovedLines::slices(db, Movements[t].header, spans, reads.usefulParts()))
            parts.append({t, slice});
    GroupedSums sums(1, columns);
    sums.read(reads, int(parts.size()), [&](int p, const ParallelReads::Reader &reader, const RowReader::Row &row) {
        const int t = parts.at(p).table;
        const Movement &m = Movements[t];
        QVector<RowReader::Cell> cells(1 + columns);
        RowReader::Cell &q = cells[1 + t * spans.size() + parts.at(p).slice.range];
        ApprovedLines::read(reader, m.header, m.lines, QStringLiteral("M.SPBM, M.%1").arg(QLatin1String(m.quantity)),
                            parts.at(p).slice, category, params, [&](const RowReader::Cell *c) {
                                // A missing code is the empty one, as the goods table has it.
                                cells[0] = c[0];
                                if (cells[0].kind == Kind::Null) {
                                    cells[0].kind = Kind::Text;
                                    cells[0].utf8 = QByteArrayView("", 0);
                                }
                                q = c[1];
                                if (q.kind == Kind::Null) {
                                    q.kind = Kind::Number;
                                    q.number = 0;
                                }
                                row(cells.constData());
                            });
    });
    if (step) {
        // A step for each statement the window's bar counts.
        for (int t = 0; t < tables; ++t) {
            if (t > 0)
                step();
            if (opening)
                step();
        }
    }
    m_lineOf.reserve(m_lineOf.size() + size_t(sums.size()));
    m_lines.reserve(m_lines.size() + sums.size());
    m_folded.reserve(m_folded.size() + sums.size());
    m_opening.reserve(m_opening.size() + sums.size());
    // In code order: a list begun empty needs no sorting then. Each group is one code, so each
    // goes to a line of its own.
    const QVector<int> order = sums.ordered();
    const bool fresh = m_lines.isEmpty();
    QVector<int> lineOfGroup(order.size());
    for (qsizetype k = 0; k < order.size(); ++k) {
        const int g = order.at(k);
        const QByteArrayView key = sums.foldedKey(g); // the code as one present column: 1, code, 0
        QByteArray folded = key.sliced(1, key.size() - 2).toByteArray();
        if (fresh) {
            lineOfGroup[k] = int(k);
            m_lineOf.emplace(folded, int(k));
            m_folded.append(std::move(folded));
        } else {
            lineOfGroup[k] = lineFor(folded, sums.key(g, 0));
        }
    }
    if (fresh) {
        m_lines.resize(order.size());
        m_opening.resize(order.size());
    }
    Line *lines = m_lines.data();
    Opening *openings = m_opening.data();
    // The lines' figures, in shares on several threads for a year's goods.
    const int shares = order.size() < 10000 ? 1 : 4 * ParallelReads::threads();
    ParallelReads::onThreads(shares, [&](int share) {
        const qsizetype end = order.size() * (share + 1) / shares;
        for (qsizetype k = order.size() * share / shares; k < end; ++k) {
            const int g = order.at(k);
            const int i = lineOfGroup.at(k);
            if (fresh)
                lines[i].code = sums.key(g, 0);
            // In the order of the tables, as the quantities were always added.
            for (int t = 0; t < tables; ++t) {
                const Movement &m = Movements[t];
                for (int r = 0; r < spans.size(); ++r) {
                    const int column = t * int(spans.size()) + r;
                    if (!sums.filled(g, column))
                        continue;
                    Figure &in = opening && r == 0 ? openings[i].in : lines[i].in;
                    Figure &out = opening && r == 0 ? openings[i].out : lines[i].out;
                    if (opening && r == 0)
                        openings[i].counted = true;
                    const double quantity = sums.sum(g, column);
                    if (m.into == Into::In || (m.into == Into::Stocktake && quantity > 0))
                        add(in, quantity);
                    else if (m.into == Into::Out)
                        add(out, quantity);
                    else
                        add(out, -quantity); // a loss goes out by its size
                }
            }
        }
    });
    if (step)
        step();
}

void StockSummary::calculate(Database &db, const QDate &from, const QDate &to, const std::function<void()> &step)
{
    ParallelReads reads(db);
    addMovements(db, reads, {{from, to}}, step);
}

bool StockSummary::run(Database &db, const QDate &from, const QDate &to, const std::function<void()> &step)
{
    m_lines.clear();
    m_lineOf.clear();
    m_folded.clear();
    m_opening.clear();
    m_error.clear();
    try {
        ParallelReads reads(db); // the goods are read on the same snapshot
        // Everything before the range is its opening quantity: all history is read, each
        // movement table once.
        addMovements(db, reads, {{firstDay(), from.addDays(-1)}, {from, to}}, step);
        for (int i = 0; i < m_lines.size(); ++i) {
            const Opening &o = m_opening.at(i);
            if (o.counted)
                m_lines[i].opening = Decimal::quantize(o.in.value_or(0.0) - o.out.value_or(0.0));
        }

        // The goods' details, in parts of the table by insertion order when the connections
        // are there to read them at once.
        QStringList conditions;
        QVariantList params;
        if (!m_category.isEmpty()) {
            conditions << QStringLiteral("LB like ? escape '\\'");
            params << Database::escapeLike(m_category) + QLatin1Char('%');
        }
        const QString order = db.insertionOrder();
        qint64 first = 0, count = 0;
        int parts = 1;
        if (reads.parallel()) {
            const QSqlRecord bounds =
                db.rows(QStringLiteral("select min(%1), max(%1) from BM_SP").arg(order)).value(0);
            if (!bounds.isNull(0)) {
                first = bounds.value(0).toLongLong();
                count = bounds.value(1).toLongLong() - first + 1;
                parts = int(std::min<qint64>(reads.usefulParts(), count));
            }
        }
        struct Details
        {
            int line;
            QString name, attribute, model, note;
        };
        QVector<QVector<Details>> details(parts);
        reads.run(parts, [&](int part, const ParallelReads::Reader &reader) {
            QStringList where = conditions;
            QVariantList values = params;
            if (parts > 1) {
                where << QStringLiteral("%1>=? and %1<?").arg(order);
                values << first + count * part / parts << first + count * (part + 1) / parts;
            }
            QString sql = QStringLiteral("select BM, MC, SCCJ, XH, BZ from BM_SP");
            if (!where.isEmpty())
                sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
            QByteArray key;
            reader.read(sql, values, [](const QVector<RowReader::Column> &) {}, [&](const RowReader::Cell *c) {
                key.resize(c[0].utf8.size());
                char *p = key.data();
                for (char ch : c[0].utf8)
                    *p++ = ch >= 'A' && ch <= 'Z' ? char(ch + ('a' - 'A')) : ch;
                const auto it = m_lineOf.find(key);
                if (it == m_lineOf.end())
                    return;
                details[part].append({it->second, TextUtil::CutToBytes(text(c[1]), 20),
                                      TextUtil::CutToBytes(text(c[2]), 10), TextUtil::CutToBytes(text(c[3]), 5),
                                      TextUtil::CutToBytes(text(c[4]), 20)});
            });
        });
        QVector<bool> found(m_lines.size(), false);
        for (QVector<Details> &part : details) {
            for (Details &d : part) {
                Line &line = m_lines[d.line];
                line.name = std::move(d.name);
                line.attribute = std::move(d.attribute);
                line.model = std::move(d.model);
                line.note = std::move(d.note);
                found[d.line] = true;
            }
            part = {};
        }
        for (int i = 0; i < m_lines.size(); ++i) {
            Line &line = m_lines[i];
            if (!found.at(i))
                line.note = deletedNote();
            line.closing = Decimal::quantize(line.opening.value_or(0.0) + line.in.value_or(0.0)
                                             - line.out.value_or(0.0));
        }
    } catch (const DbError &e) {
        m_error = e.text();
        m_lines.clear();
        m_lineOf.clear();
        m_folded.clear();
        m_opening.clear();
        return false;
    }
    // In goods-code order, as the goods table orders its codes.
    QVector<int> order(m_lines.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [this](int a, int b) {
        return m_folded.at(a) != m_folded.at(b) ? m_folded.at(a) < m_folded.at(b)
                                                : m_lines.at(a).code < m_lines.at(b).code;
    };
    if (!std::is_sorted(order.begin(), order.end(), before)) {
        std::sort(order.begin(), order.end(), before);
        QVector<Line> sorted;
        sorted.reserve(m_lines.size() + 1);
        for (int i : order)
            sorted.append(std::move(m_lines[i]));
        m_lines = std::move(sorted);
    }
    Line totals;
    totals.name = QStringLiteral("合  计");
    totals.totals = true;
    // Its code is empty, so it sorts first.
    m_lines.prepend(totals);
    m_lineOf.clear();
    m_folded.clear();
    m_opening.clear();
    return true;
}

bool StockSummary::isShown(const Line &line)
{
    return line.closing && !Decimal::isZero(*line.closing);
}

QVector<int> StockSummary::shownLines() const
{
    QVector<int> out;
    for (int i = 0; i < m_lines.size(); ++i)
        if (isShown(m_lines.at(i)))
            out << i;
    return out;
}

QStringList StockSummary::fields()
{
    return {QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("XH"),   QStringLiteral("SCCJ"),
            QStringLiteral("QCSL"), QStringLiteral("RKSL"), QStringLiteral("CKSL"), QStringLiteral("JCSL"),
            QStringLiteral("BZ")};
}

QVariant StockSummary::value(const Line &line, int column)
{
    switch (column) {
    case 0: return line.code;
    case 1: return line.name;
    case 2: return line.model;
    case 3: return line.attribute;
    case 4: return shown(line.opening);
    case 5: return shown(line.in);
    case 6: return shown(line.out);
    case 7: return shown(line.closing);
    case 8: return line.note;
    }
    return {};
}
