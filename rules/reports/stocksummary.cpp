#include "rules/reports/stocksummary.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/rowreader.h"
#include "core/textutil.h"
#include "rules/reports/groupedsums.h"
#include "rules/reports/reportrun.h"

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

int StockSummary::lineFor(const RowReader::Cell &code)
{
    // Codes compare as the goods table compares them.
    m_key.clear();
    if (code.kind == Kind::Text)
        for (char c : code.utf8)
            m_key.append(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
    else if (code.kind == Kind::Number)
        m_key = Decimal::toText(code.number).toUtf8();
    const QByteArrayView spelt = code.kind == Kind::Text ? code.utf8 : QByteArrayView(m_key);
    int i = m_lineOf.value(m_key, -1);
    if (i < 0) {
        i = int(m_lines.size());
        m_lineOf.insert(m_key, i);
        m_folded.append(m_key);
        m_spelt.append(spelt.toByteArray());
        Line line;
        line.code = text(code);
        m_lines.append(line);
    } else if (spelt != QByteArrayView(m_spelt.at(i)) && spelt < QByteArrayView(m_spelt.at(i))) {
        // Of spellings that differ in case only the first in byte order, whatever order the
        // lines come in.
        m_spelt[i] = spelt.toByteArray();
        m_lines[i].code = text(code);
    }
    return i;
}

void StockSummary::calculate(Database &db, const QDate &from, const QDate &to, const std::function<void()> &step)
{
    QVariantList params{Database::dateText(from), Database::dateText(to.addDays(1))};
    QString category;
    if (!m_category.isEmpty()) {
        // The category and every category whose code begins with it.
        category = QStringLiteral(" and M.SPBM in (select BM from BM_SP where LB like ? escape '\\')");
        params << Database::escapeLike(m_category) + QLatin1Char('%');
    }
    bool first = true;
    for (const Movement &m : Movements) {
        if (!first && step)
            step();
        first = false;
        // Summed in memory: grouping in the database sorts every line of the range first.
        const QString sql = QStringLiteral("select M.SPBM, M.%3 from %1 Z join %2 M on M.ID=Z.ID "
                                           "where Z.SH='T' and Z.RQ>=? and Z.RQ<?%4")
                                .arg(QLatin1String(m.header), QLatin1String(m.lines), QLatin1String(m.quantity),
                                     category);
        QVector<double> sums(m_lines.size(), 0.0);
        QVector<int> touched;
        QVector<bool> seen(m_lines.size(), false);
        RowReader::read(db, sql, params, [](const QVector<RowReader::Column> &) {}, [&](const RowReader::Cell *c) {
            const int i = lineFor(c[0]);
            if (i >= sums.size()) {
                sums.resize(i + 1);
                seen.resize(i + 1);
            }
            if (!seen.at(i)) {
                seen[i] = true;
                touched.append(i);
            }
            // Stored values are quantised; each goods' sum is quantised once below.
            if (c[1].kind == Kind::Number)
                sums[i] += c[1].number;
            else if (c[1].kind == Kind::Text)
                sums[i] += Database::toNumber(QString::fromUtf8(c[1].utf8));
        });
        for (int i : std::as_const(touched)) {
            Line &line = m_lines[i];
            const double quantity = Decimal::quantize(sums.at(i));
            if (m.into == Into::In || (m.into == Into::Stocktake && quantity > 0))
                add(line.in, quantity);
            else if (m.into == Into::Out)
                add(line.out, quantity);
            else
                add(line.out, -quantity); // a loss goes out by its size
        }
    }
    if (step)
        step();
}

bool StockSummary::run(Database &db, const QDate &from, const QDate &to, const std::function<void()> &step)
{
    m_lines.clear();
    m_lineOf.clear();
    m_folded.clear();
    m_spelt.clear();
    m_error.clear();
    try {
        ReadSnapshot snapshot(db);
        calculate(db, firstDay(), from.addDays(-1), step);
        for (Line &line : m_lines) {
            line.opening = Decimal::quantize(line.in.value_or(0.0) - line.out.value_or(0.0));
            line.in.reset();
            line.out.reset();
        }
        calculate(db, from, to, step);

        // The goods' details in one read.
        QVector<bool> found(m_lines.size(), false);
        QString goods = QStringLiteral("select BM, MC, SCCJ, XH, BZ from BM_SP");
        QVariantList params;
        if (!m_category.isEmpty()) {
            goods += QStringLiteral(" where LB like ? escape '\\'");
            params << Database::escapeLike(m_category) + QLatin1Char('%');
        }
        QByteArray key;
        RowReader::read(db, goods, params, [](const QVector<RowReader::Column> &) {},
                        [&](const RowReader::Cell *c) {
                            key = GroupedSums::folded(c[0].utf8);
                            const int i = m_lineOf.value(key, -1);
                            if (i < 0)
                                return;
                            Line &line = m_lines[i];
                            line.name = TextUtil::CutToBytes(text(c[1]), 20);
                            line.attribute = TextUtil::CutToBytes(text(c[2]), 10);
                            line.model = TextUtil::CutToBytes(text(c[3]), 5);
                            line.note = TextUtil::CutToBytes(text(c[4]), 20);
                            found[i] = true;
                        });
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
        m_spelt.clear();
        return false;
    }
    // In goods-code order, as the goods table orders its codes.
    QVector<int> order(m_lines.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return m_folded.at(a) != m_folded.at(b) ? m_folded.at(a) < m_folded.at(b)
                                                : m_lines.at(a).code < m_lines.at(b).code;
    });
    QVector<Line> sorted;
    sorted.reserve(m_lines.size() + 1);
    for (int i : order)
        sorted.append(std::move(m_lines[i]));
    m_lines = std::move(sorted);
    Line totals;
    totals.name = QStringLiteral("合  计");
    totals.totals = true;
    // Its code is empty, so it sorts first.
    m_lines.prepend(totals);
    m_lineOf.clear();
    m_folded.clear();
    m_spelt.clear();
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
