#pragma once

#include <QString>

class QWidget;
class TDM_CS;

// The menu items 账套备份, 账套恢复 and 压缩修复: the user's choices and the messages around the
// maintenance engine.
namespace BackupActions {

// Added to the compact's success when the database is on a server, where no file is compacted
// or repaired.
inline const QString ServerCompactText = QStringLiteral(
    "数据库在服务器上：服务器已回收删除数据所占的空间并更新统计信息（VACUUM ANALYZE）。"
    "服务器自己保证数据完整，没有数据库文件需要修复。");

// Asks for a file name (suggested: today as yyyymmdd) and writes the database to it + ".bak".
void manualBackup(QWidget *parent, TDM_CS &dm);
// Asks for a backup file and puts it in place of the database.
void restore(QWidget *parent, TDM_CS &dm);
// Asks for confirmation and compacts the database.
void compact(QWidget *parent, TDM_CS &dm);

} // namespace BackupActions
