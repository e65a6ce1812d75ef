#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

// The in-memory list of a summary report (the sales ranking, the sales performance and its
// detail, the purchase-sales-stock summary) as a read-only table model for the data grid: the
// field names are the column headers and every cell comes from the report's own rows. A missing
// value is an invalid QVariant and shows empty.
class SummaryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Cell = std::function<QVariant(int row, int column)>;

    explicit SummaryModel(QStringList fields, QObject *parent = nullptr);

    // Shows `rows` rows whose cells `cell` gives (column = index in the fields).
    void reset(int rows, Cell cell);
    QStringList fields() const { return m_fields; }
    QVariant cellValue(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_fields;
    int m_rows = 0;
    Cell m_cell;
};
