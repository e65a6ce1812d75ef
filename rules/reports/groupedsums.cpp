#include "rules/reports/groupedsums.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/rowreader.h"

#include <algorithm>

namespace {

using Kind = RowReader::Cell::Kind;

void appendFolded(QByteArray &out, QByteArrayView utf8)
{
    for (char c : utf8)
        out.append(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
}

QString text(const RowReader::Cell &cell)
{
    return cell.kind == Kind::Text     ? QString::fromUtf8(cell.utf8)
           : cell.kind == Kind::Number ? Decimal::toText(cell.number)
                                       : QString();
}

} // namespace

GroupedSums::GroupedSums(int keys, int sums)
    : m_keys(keys)
    , m_sums(sums)
{
}

QByteArray GroupedSums::folded(QByteArrayView utf8)
{
    QByteArray out;
    out.reserve(utf8.size());
    appendFolded(out, utf8);
    return out;
}

void GroupedSums::read(const Database &db, const QString &sql, const QVariantList &params)
{
    QByteArray key;
    RowReader::read(db, sql, params, [](const QVector<RowReader::Column> &) {}, [&](const RowReader::Cell *c) {
        // Each key column: a missing value as 0, a text as 1 and its folded bytes, then 0; so the
        // bytes order as the columns do one after another, a missing value first.
        key.resize(0);
        for (int k = 0; k < m_keys; ++k) {
            if (c[k].kind == Kind::Null) {
                key.append('\0');
                continue;
            }
            key.append('\1');
            if (c[k].kind == Kind::Text)
                appendFolded(key, c[k].utf8);
            else
                key.append(Decimal::toText(c[k].number).toUtf8());
            key.append('\0');
        }
        auto it = m_groupOf.constFind(key);
        int group;
        if (it == m_groupOf.constEnd()) {
            group = int(m_folded.size());
            m_groupOf.insert(key, group);
            m_folded.append(key);
            for (int k = 0; k < m_keys; ++k) {
                m_texts.append(text(c[k]));
                m_spelt.append(c[k].kind == Kind::Text ? c[k].utf8.toByteArray() : QByteArray());
            }
            m_values.resize(m_values.size() + m_sums);
            m_filled.resize(m_filled.size() + m_sums);
        } else {
            group = it.value();
            keepFirstSpelling(group, c);
        }
        for (int s = 0; s < m_sums; ++s) {
            const RowReader::Cell &cell = c[m_keys + s];
            if (cell.kind == Kind::Null)
                continue;
            const double v = cell.kind == Kind::Number ? cell.number
                                                       : Database::toNumber(QString::fromUtf8(cell.utf8));
            m_values[group * m_sums + s] += v;
            m_filled[group * m_sums + s] = true;
        }
    });
}

// Rows come in whatever order the database reads them: of key texts that differ in case only,
// the group keeps the first in byte order, whichever row brought it. Folded alike, the texts
// have the same lengths, so the first column that differs decides.
void GroupedSums::keepFirstSpelling(int group, const RowReader::Cell *c)
{
    for (int k = 0; k < m_keys; ++k) {
        if (c[k].kind != Kind::Text)
            continue;
        const QByteArray &kept = m_spelt.at(group * m_keys + k);
        if (c[k].utf8 == QByteArrayView(kept))
            continue;
        if (c[k].utf8 > QByteArrayView(kept))
            return;
        for (int j = k; j < m_keys; ++j) {
            if (c[j].kind != Kind::Text)
                continue;
            m_spelt[group * m_keys + j] = c[j].utf8.toByteArray();
            m_texts[group * m_keys + j] = text(c[j]);
        }
        return;
    }
}

double GroupedSums::sum(int group, int column) const
{
    return Decimal::quantize(m_values.at(group * m_sums + column));
}

QVector<int> GroupedSums::ordered() const
{
    QVector<int> order(m_folded.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) { return m_folded.at(a) < m_folded.at(b); });
    return order;
}
