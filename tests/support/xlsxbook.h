#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Reads back a workbook a test wrote: the first sheet's cells, merges and cell styles.
class XlsxBook
{
public:
    struct Cell
    {
        QString type;  // "s" shared string, "n"/"" number, "str", "inlineStr", "b"
        QString value; // shared strings resolved
        int style = 0;
    };

    bool open(const QString &path);
    QString error() const { return m_error; }

    bool has(const QString &ref) const { return m_cells.contains(ref); }
    Cell cell(const QString &ref) const { return m_cells.value(ref); }
    QString text(const QString &ref) const { return m_cells.value(ref).value; }
    QString type(const QString &ref) const { return m_cells.value(ref).type; }
    QString numberFormat(const QString &ref) const;
    QString fontName(const QString &ref) const;
    double fontSize(const QString &ref) const;
    bool bordered(const QString &ref) const;
    QStringList merges() const { return m_merges; }
    int lastRow() const { return m_lastRow; }
    QStringList cellsOfRow(int row) const; // refs in column order
    double columnWidth(int column) const { return m_widths.value(column, -1); } // 1-based

private:
    QByteArray entry(void *zip, const char *name);
    struct Xf { int numFmt = 0; int font = 0; int border = 0; };
    struct Font { QString name; double size = 0; };
    QHash<QString, Cell> m_cells;
    QStringList m_merges;
    QVector<Xf> m_xfs;
    QVector<Font> m_fonts;
    QVector<bool> m_borders;
    QHash<int, QString> m_formats;
    QHash<int, double> m_widths;
    int m_lastRow = 0;
    QString m_error;
};
