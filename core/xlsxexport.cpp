#include "core/xlsxexport.h"

#include "core/database.h"
#include "core/decimal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

namespace {

// Width of a text in workbook character units: a Chinese character takes two.
int textWidth(const QString &text)
{
    int width = 0;
    for (const QChar ch : text)
        width += ch.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString labelOf(const TableColumn &c)
{
    QString label = c.caption.section(QLatin1Char('|'), -1);
    label.remove(QLatin1Char('\n'));
    return label;
}

bool numberOf(const QVariant &v, double *out)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
        || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::Bool) {
        *out = Decimal::quantize(v.toDouble());
        return true;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        *out = Decimal::quantize(d);
    return ok;
}

class Workbook
{
public:
    explicit Workbook(const QByteArray &file)
    {
        lxw_workbook_options options{};
        m_tmp = QDir::tempPath().toLocal8Bit();
        options.tmpdir = m_tmp.data();
        m_book = workbook_new_opt(file.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    lxw_error close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }
    lxw_workbook *get() const { return m_book; }

private:
    QByteArray m_tmp;
    lxw_workbook *m_book = nullptr;
};

} // namespace

namespace XlsxExport {

QString numberFormat(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return QStringLiteral("yyyy.mm.dd");
    case ColumnKind::Time:
        return QStringLiteral("hh:mm:ss");
    case ColumnKind::Number:
        return QStringLiteral("0.00");
    case ColumnKind::Integer:
    case ColumnKind::Bool:
        return QStringLiteral("0_ ");
    case ColumnKind::Auto:
    case ColumnKind::Text:
        break;
    }
    return QStringLiteral("@");
}

Result write(const QString &path, const TableSnapshot &table, const QString &title,
             const QString &fontName, double fontSize, const Progress &progress, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return Result::Failed;
    };

    const QFileInfo target(path);
    QString scratch;
    {
        QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            return fail(reserve.errorString());
        scratch = reserve.fileName();
    }
    struct Cleanup
    {
        QString file;
        ~Cleanup()
        {
            if (!file.isEmpty())
                QFile::remove(file);
        }
    } cleanup{scratch};

    Workbook book(QFile::encodeName(scratch));
    if (!book.get())
        return fail(QStringLiteral("cannot create %1").arg(scratch));
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);

    const int n = int(table.columns.size());
    const QByteArray font = fontName.toUtf8();

    lxw_format *titleFormat = workbook_add_format(book.get());
    format_set_font_name(titleFormat, font.constData());
    format_set_font_size(titleFormat, fontSize);
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    format_set_align(titleFormat, LXW_ALIGN_VERTICAL_CENTER);

    lxw_format *labelFormat = workbook_add_format(book.get());
    format_set_border(labelFormat, LXW_BORDER_THIN);

    QVector<lxw_format *> columnFormats;
    QVector<lxw_format *> textFormats; // a value a number column cannot take goes in as text
    for (const TableColumn &c : table.columns) {
        lxw_format *f = workbook_add_format(book.get());
        format_set_border(f, LXW_BORDER_THIN);
        format_set_num_format(f, numberFormat(c.kind).toUtf8().constData());
        columnFormats.append(f);
        lxw_format *t = workbook_add_format(book.get());
        format_set_border(t, LXW_BORDER_THIN);
        format_set_num_format(t, "@");
        textFormats.append(t);
    }

    const QByteArray titleText = title.toUtf8();
    if (n > 1)
        worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(n - 1), titleText.constData(), titleFormat);
    else
        worksheet_write_string(sheet, 0, 0, titleText.constData(), titleFormat);
    worksheet_set_row(sheet, 0, std::max(LXW_DEF_ROW_HEIGHT, fontSize * 1.4), nullptr);

    QVector<int> widths(n, 0);
    for (int k = 0; k < n; ++k) {
        const QString label = labelOf(table.columns.at(k));
        worksheet_write_string(sheet, 1, lxw_col_t(k), label.toUtf8().constData(), labelFormat);
        widths[k] = textWidth(label);
    }

    const int rows = table.rowCount;
    for (int r = 0; r < rows; ++r) {
        if (progress && r % 200 == 0 && !progress(r, rows))
            return Result::Cancelled;
        const lxw_row_t row = lxw_row_t(r + 2);
        for (int k = 0; k < n; ++k) {
            const TableColumn &c = table.columns.at(k);
            const lxw_col_t col = lxw_col_t(k);
            const QVariant v = table.value(r, k);
            const QString asText = v.toString();
            if (v.isNull() || asText.isEmpty()) {
                worksheet_write_blank(sheet, row, col, columnFormats.at(k));
                continue;
            }
            QString shown = asText;
            double number = 0;
            switch (c.kind) {
            case ColumnKind::Number:
            case ColumnKind::Integer:
            case ColumnKind::Bool:
                if (numberOf(v, &number)) {
                    worksheet_write_number(sheet, row, col, number, columnFormats.at(k));
                    shown = c.kind == ColumnKind::Number ? Decimal::toFixed(number, 2) : Decimal::toText(number) + QLatin1Char(' ');
                } else {
                    worksheet_write_string(sheet, row, col, asText.toUtf8().constData(), textFormats.at(k));
                }
                break;
            case ColumnKind::Date:
            case ColumnKind::DateTime:
            case ColumnKind::Time: {
                QDateTime dt;
                if (v.typeId() == QMetaType::QDate)
                    dt = v.toDate().startOfDay();
                else if (v.typeId() == QMetaType::QTime)
                    dt = QDateTime(QDate(1899, 12, 31), v.toTime());
                else
                    dt = Database::toDateTime(v);
                if (!dt.isValid()) {
                    worksheet_write_string(sheet, row, col, asText.toUtf8().constData(), textFormats.at(k));
                    break;
                }
                lxw_datetime when{};
                if (c.kind != ColumnKind::Time) {
                    when.year = dt.date().year();
                    when.month = dt.date().month();
                    when.day = dt.date().day();
                }
                when.hour = dt.time().hour();
                when.min = dt.time().minute();
                when.sec = dt.time().second();
                worksheet_write_datetime(sheet, row, col, &when, columnFormats.at(k));
                shown = c.kind == ColumnKind::Time ? QStringLiteral("00:00:00") : QStringLiteral("0000.00.00");
                break;
            }
            case ColumnKind::Auto:
            case ColumnKind::Text:
                worksheet_write_string(sheet, row, col, asText.toUtf8().constData(), columnFormats.at(k));
                break;
            }
            widths[k] = std::max(widths[k], textWidth(shown));
        }
    }
    if (progress && !progress(rows, rows))
        return Result::Cancelled;

    for (int k = 0; k < n; ++k)
        worksheet_set_column(sheet, lxw_col_t(k), lxw_col_t(k), std::min(255.0, widths.at(k) + 2.0), nullptr);

    const lxw_error closed = book.close();
    if (closed != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(closed)));

    // rename(2) replaces an existing file in one step
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(QStringLiteral("cannot write %1").arg(target.absoluteFilePath()));
    cleanup.file.clear();
    return Result::Written;
}

} // namespace XlsxExport
