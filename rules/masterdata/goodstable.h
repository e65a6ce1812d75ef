#pragma once

#include "core/goodschoosers.h"
#include "rules/masterdata/mastertable.h"

#include <QVector>

class TDM_CS;

struct GoodsCategory
{
    QString code;
    QString name;
};

// The goods master's rows (BM_SP, direct mode): the list of one category and its
// sub-categories, new codes within the category, the typed-code check, the goods-library lookup
// by barcode, the delete guard and the row paste.
class GoodsTable : public MasterTable
{
public:
    // The key of the tree's root: every goods row with a category.
    inline static const QString &RootKey = GoodsChooserTree::RootKey;

    explicit GoodsTable(TDM_CS &dm, QObject *parent = nullptr);

    // The categories in code order. Throws DbError.
    static QVector<GoodsCategory> categories(const Database &db);

    // Lists the goods whose category code starts with `key` (the root: all) in code order and
    // remembers the category's points rule. Throws DbError.
    void selectCategory(const QString &key);
    QString categoryKey() const { return m_key; }
    QString categoryRule() const { return m_rule; }
    bool atRoot() const { return m_key == RootKey; }

    // Fills the new row `row` for the selected category: the next code after `lastCode`, the
    // category, discount and points ticked, the category's points rule. False at the root,
    // where the row stays empty.
    bool startNewRow(int row, const QString &lastCode);

    // "整行粘贴": every field of the stored goods `sourceCode` but its code into `row`. False when
    // no such goods is stored. Throws DbError.
    bool pasteRow(int row, const QString &sourceCode);

    // "清空商品资料": deletes every goods row. Throws DbError.
    static int clearAll(Database &db);

    // The delete guard: which document lines use the goods, as the refusal text, or empty.
    static QString usageRefusal(const Database &db, const QString &goodsCode);

protected:
    bool acceptEdit(int row, const QString &field, const QVariant &value) override;
    void fieldEdited(int row, const QString &field) override;
    QString deleteRefusal(const QVariant &key) override;

private:
    void fillFromLibrary(int row, const QString &barcode);

    TDM_CS &m_dm;
    QString m_key = RootKey;
    QString m_rule;
};
