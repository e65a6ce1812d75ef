#pragma once

#include "core/chooserlist.h"

#include <functional>

class Database;

// One node of a goods tree chooser: the root "商品类别" (key "%", every goods with a category)
// or a category "BM.MC" (key BM, which also takes the categories whose code starts with it).
struct GoodsCategoryNode
{
    QString key;
    QString caption;
};

namespace GoodsChooserTree {
inline const QString RootKey = QStringLiteral("%");
// The root followed by every row of BM_SPLB by code. Throws DbError.
QVector<GoodsCategoryNode> nodes(const Database &db);
// LIKE pattern of a node's key: the key as a prefix, its own wildcards taken literally.
QString categoryPattern(const QString &key);
} // namespace GoodsChooserTree

// The goods tree chooser's list: goods of a category, filtered by code, name and pinyin.
class GoodsTreeChooserList : public ChooserList
{
    Q_OBJECT
public:
    explicit GoodsTreeChooserList(QObject *parent = nullptr);
    void reload(const Database &db, const QString &categoryKey);
    // Hands the code of `row` to the window registered under the caller tag `tag`, then `close`.
    ChooserPick pick(const QString &tag, int row, const std::function<void()> &close) const;
};

// The stock tree chooser's list: stock rows (goods and batch) of a category; rows whose stock
// quantity is 0 only when `showZero`. Filtered by code, name and pinyin.
class StockTreeChooserList : public ChooserList
{
    Q_OBJECT
public:
    explicit StockTreeChooserList(QObject *parent = nullptr);
    void reload(const Database &db, const QString &categoryKey, bool showZero);
    // Fills the current line of the window registered under `tag`.
    ChooserPick pick(const QString &tag, int row, const std::function<void()> &close) const;
};

// The quick stock chooser's list, as the calling document sets it: every stock row whose code,
// barcode or pinyin contains the typed text, by code and batch, read a page at a time as a view
// scrolls; without 0-quantity rows for "tthd", and for the other callers when [xsd] NOFKC is
// "T".
class QuickStockChooserList : public ChooserList
{
    Q_OBJECT
public:
    explicit QuickStockChooserList(QObject *parent = nullptr);
    void reloadFor(const Database &db, const QString &tag, const QString &text);
    // Inserts a new line at the current position of the window registered under `tag`, fills
    // and posts it, calls `close`, then hands the focus back to the window's quick entry box.
    ChooserPick pick(const QString &tag, int row, const std::function<void()> &close) const;
};

// The quick goods chooser's list: every goods whose code, barcode or pinyin contains the text,
// by code, read a page at a time as a view scrolls.
class QuickGoodsChooserList : public ChooserList
{
    Q_OBJECT
public:
    explicit QuickGoodsChooserList(QObject *parent = nullptr);
    void reloadFor(const Database &db, const QString &text);
    // As the quick stock chooser, with the code only; "tTXM" writes nothing (the label list
    // reads its own current row once the chooser is accepted).
    ChooserPick pick(const QString &tag, int row, const std::function<void()> &close) const;
};
