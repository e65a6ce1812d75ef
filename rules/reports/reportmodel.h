#pragma once

#include "rules/reports/reporttable.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <memory>

// The rows of the last run as a table model, with the quick filter: the rows in which one of the
// filter's fields contains the typed text (case ignored; every character stands for itself).
// Filtering runs no statement and leaves the run's rows as they are.
class ReportModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReportModel(QObject *parent = nullptr);

    // Shows the rows of a new run; the filter in force applies to them.
    void setTable(std::shared_ptr<const ReportTable> table);
    const ReportTable &table() const { return *m_table; }

    // Empty text shows every row.
    void setFilter(const QString &text, const QStringList &fields);
    QString filterText() const { return m_filterText; }

    // Rows of the table in the order shown.
    const QVector<int> &shownRows() const { return m_shown; }
    int tableRow(int row) const { return m_shown.value(row, -1); }
    // The sum of a number field over the rows shown, quantised to six decimals.
    double sum(const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    std::shared_ptr<const ReportTable> m_table;
    QString m_filterText;
    QStringList m_filterFields;
    QVector<int> m_shown;
};
