#pragma once

#include "rules/masterdata/mastertable.h"

#include <QStringList>

class TDM_CS;

// The members editor's rows (BM_KH, cached mode, without the walk-in customer): new codes, the
// code-change rule, the typed-code check, the account figures that only postings write, the
// counts and the list of recently issued cards.
class MemberTable : public MasterTable
{
public:
    explicit MemberTable(TDM_CS &dm, QObject *parent = nullptr);

    // The price levels of JG: "原价", "售价一" .. "售价五".
    static const QStringList &priceLevels();
    // Points, spending, balance and debt: the postings' own, never written by the editor.
    static const QStringList &accountFields();

    // Fills the new row `row`: the code after `lastCode`, which sets the price level and discount.
    void startNewRow(int row, const QString &lastCode);

    // "查询": with a whole number n of days, the members whose card was issued from today − n + 1
    // to the end of today (the walk-in customer too); with any text that is not a number, the
    // normal list. A number that is not whole gives false with the reason, the list unchanged.
    // Throws DbError.
    bool listRecentCards(const QString &daysText, QString *error = nullptr);
    // The normal list again. Throws DbError.
    void listAll();

    struct Counts
    {
        int all = 0;        // every customer, the walk-in customer included
        QStringList levels; // "有" + n + "个" + level, per level
    };
    // Throws DbError.
    static Counts counts(const Database &db);

protected:
    bool acceptEdit(int row, const QString &field, const QVariant &value) override;
    void fieldEdited(int row, const QString &field) override;

private:
    TDM_CS &m_dm;
};
