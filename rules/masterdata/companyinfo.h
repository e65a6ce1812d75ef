#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class Database;

// The company record BM_GSXX: the shop's name, phone and address, the background picture, the
// backup folder, the default supplier and customer, and the money per point.
namespace CompanyInfo {

// The columns the company form edits, in the order it fills its boxes.
const QStringList &fields();

// The first record the table returns, by column name; empty when there is none. Throws DbError.
QVariantMap load(const Database &db);

// The name of supplier or customer `code`; nothing when no such code is stored. Throws DbError.
std::optional<QString> supplierName(const Database &db, const QString &code);
std::optional<QString> customerName(const Database &db, const QString &code);

// Money per point ("消费多少元积一分"): a whole number from 1 to 10000.
enum class PointsRule { Valid, NotInteger, OutOfRange };
PointsRule checkPointsRule(const QString &text);
inline const QString PointsRuleText = QStringLiteral("“消费多少元积一分”请输入1至10000之间的整数！");

// Writes the boxes' texts (XJF as its number) into the record, creating it when the table is
// empty. Every row takes them, so whichever row a reader takes first is the one saved. False
// with the reason, nothing written, when XJF fails checkPointsRule() (PointsRuleText) or the
// database refuses (its own text).
bool save(Database &db, const QVariantMap &texts, QString *error = nullptr);

// A new shop's backup folder: when BF of the record is empty it becomes `folder` (a full path
// ending in the separator). Answers whether it was written. Throws DbError.
bool fillEmptyBackupFolder(Database &db, const QString &folder);

} // namespace CompanyInfo
