#pragma once

#include "core/chooserlist.h"

#include <functional>

class Database;

// The customer list: every row of BM_KH by code, the walk-in customer included, read a page at
// a time (the first at once, the rest while idle). The filter looks at code, name, card number,
// other phone, pinyin initials and mobile phone.
class CustomerChooserList : public ChooserList
{
    Q_OBJECT
public:
    explicit CustomerChooserList(QObject *parent = nullptr);
    void reload(const Database &db);
    // Writes the customer of `row` into the window registered under the caller tag `tag`, in the
    // order that window's handlers rely on, then calls `close`.
    ChooserPick pick(const QString &tag, int row, const std::function<void()> &close) const;
    // The front counter's chooser: code then name for "TPOSXSD" (sale screen), "TPOSXTD" (return
    // screen) and "TTJKH" (the add-member dialog's introducer); nothing for other tags.
    ChooserPick pickAtCounter(const QString &tag, int row, const std::function<void()> &close) const;
};

// The supplier list: every row of BM_GHS by code, filtered by code and name.
class SupplierChooserList : public ChooserList
{
    Q_OBJECT
public:
    explicit SupplierChooserList(QObject *parent = nullptr);
    void reload(const Database &db);
    // Writes the supplier of `row` into the window registered under `tag`.
    ChooserPick pick(const QString &tag, int row, const std::function<void()> &close) const;
};
