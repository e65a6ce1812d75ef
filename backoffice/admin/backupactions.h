#pragma once

class QWidget;
class TDM_CS;

// The menu items 账套备份, 账套恢复 and 压缩修复: the user's choices and the messages around the
// maintenance engine.
namespace BackupActions {

// Asks for a file name (suggested: today as yyyymmdd) and writes the database to it + ".bak".
void manualBackup(QWidget *parent, TDM_CS &dm);
// Asks for a backup file and puts it in place of the database.
void restore(QWidget *parent, TDM_CS &dm);
// Asks for confirmation and compacts the database.
void compact(QWidget *parent, TDM_CS &dm);

} // namespace BackupActions
