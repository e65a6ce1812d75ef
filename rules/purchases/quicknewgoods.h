#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;
class TDM_CS;

// The rules of the quick new goods window: the next free code of a category and the goods row
// it adds. No widgets.
namespace QuickNewGoods {

// The code proposed for a new goods of category `categoryCode` whose highest code so far (in
// text order) is `highestCode`: the digits after the category code plus 1 with their width kept
// (they wrap: "0199" gives "0100"); a highest code equal to the category code itself; a highest
// code outside the category read whole and plus 1, width kept. Empty when there is no goods yet
// or the part to count on is not all digits.
QString proposeCode(const QString &categoryCode, const QString &highestCode);

struct Category
{
    QString code;       // BM of BM_SPLB
    QString pointsRule; // JFGZ
};

// The category names (MC of BM_SPLB) in the table's order. Throws DbError.
QStringList categoryNames(const Database &db);
// The category of that name; nothing when there is none. Throws DbError.
std::optional<Category> category(const Database &db, const QString &name);
// The highest goods code of the category (text order), empty when it has none. Throws DbError.
QString highestCode(const Database &db, const QString &categoryCode);

// What the window's boxes hold.
struct Goods
{
    QString code;
    QString name;
    QString purchasePrice; // typed text; not a number: 0
    QString retailPrice;
    QString barcode;
    QString model;
    QString unit;
    QString attributes; // SCCJ
    QString remark;
    QString category;   // LB: the category code box
    QString pointsRule; // JFGZ of the category chosen last
};

enum class Outcome { Added, NoCategory, NoCode, CodeInUse, PriceBelowZero };
// The refusal shown for an outcome; empty for Added.
QString text(Outcome outcome);

// Adds the goods row (member discount and points on, pinyin initials of the name, the rest
// empty). Whether the code is free and the insert are one write transaction, so another desk
// cannot take the code in between. Throws DbError; nothing is written then.
Outcome add(TDM_CS &dm, const Goods &goods);

} // namespace QuickNewGoods
