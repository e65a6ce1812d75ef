#pragma once
#include <QString>
class TDM_CS;
QString GetNextBillNo(TDM_CS &dm, const QString &type);
void CommitBillNo(TDM_CS &dm, const QString &type, const QString &number);
