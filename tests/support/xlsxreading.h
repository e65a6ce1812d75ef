#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Reads the first worksheet of an .xlsx file back as rows of cell texts (numbers as written,
// shared strings resolved, empty cells as empty texts). Empty when the file is not a workbook.
QVector<QStringList> readXlsxSheet(const QString &path);
