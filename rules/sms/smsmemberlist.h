#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QStringList>
#include <QVector>

class Database;

// The members the SMS window lists, held in memory only: every column can be changed on screen,
// nothing is written back, and the tick column QF is the one the window uses.
class SmsMemberList : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SmsMemberList(QObject *parent = nullptr);

    // Every member but the walk-in customer, by code, with no tick.
    void loadForOpening(Database &db);
    // Members whose solar or lunar birthday falls within `days` days from `today`, by code, with
    // their stored ticks.
    void loadBirthdays(Database &db, const QDate &today, int days);
    // Every row of the members table in table order, with their stored ticks.
    void loadAll(Database &db);

    bool ticked(int row) const;
    void setTicked(int row, bool on);
    // A field of a row by name; an invalid variant when the list has no such field.
    QVariant value(int row, const QString &field) const;
    int fieldIndex(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Horizontal headers are the field names.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void load(Database &db, const QString &sql, const QVariantList &values, bool clearTicks);

    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    int m_tick = -1;
};
