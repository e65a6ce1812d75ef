#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>

// What a column holds; decides its display, its alignment and its workbook number format.
enum class ColumnKind { Auto, Text, Number, Integer, Date, DateTime, Time, Bool };

// What the footer row shows under a column.
enum class FooterKind { None, Text, Sum, Count };

// How a cell of the column is edited. Ellipsis: a text box with a "..." button beside it
// (DataGrid::ellipsisClicked).
enum class ColumnEditor { Default, CheckBox, PickList, Ellipsis };

// One column of a data grid, bound to a column of the source model by its field name.
struct GridColumn
{
    QString field;              // source column whose header (field name) matches, case ignored
    QString caption;            // title; "\n" breaks lines, "Top|Sub" gives a two-level title
    int width = 80;             // pixels
    bool visible = true;        // the grid column is shown
    bool fieldVisible = true;   // the field is exported and printed
    bool readOnly = false;
    bool shaded = false;        // drawn on the button colour, as read-only price columns are
    bool calculated = false;    // not a stored field: saved layouts leave it alone
    ColumnKind kind = ColumnKind::Auto;
    QString displayFormat;      // "#0.00", "#0.000", ... for numbers; empty: plain text
    Qt::Alignment alignment = {}; // empty: by kind (numbers right, the rest left)
    ColumnEditor editor = ColumnEditor::Default;
    QStringList pickList;
    QVariant checkedValue = 1;  // stored for a ticked check box
    QVariant uncheckedValue = 0;
    FooterKind footer = FooterKind::None;
    QString footerText;         // FooterKind::Text
    QVariant foreground;        // colour of the cells' and the footer's text (a QColor); invalid: the style's
    bool bold = false;          // cells and footer in bold

    int sourceColumn = -1;      // resolved by the model

    // Shorthands for the windows' column lists.
    static GridColumn text(const QString &field, const QString &caption, int width = 80)
    {
        GridColumn c;
        c.field = field;
        c.caption = caption;
        c.width = width;
        return c;
    }
    GridColumn &kindIs(ColumnKind k) { kind = k; return *this; }
    GridColumn &format(const QString &f) { displayFormat = f; return *this; }
    GridColumn &sum() { footer = FooterKind::Sum; return *this; }
    GridColumn &footerLabel(const QString &t) { footer = FooterKind::Text; footerText = t; return *this; }
    GridColumn &hidden() { visible = false; return *this; }
    GridColumn &readOnlyColumn() { readOnly = true; return *this; }
    GridColumn &boldText() { bold = true; return *this; }
    GridColumn &checkBox(const QVariant &on, const QVariant &off)
    {
        editor = ColumnEditor::CheckBox;
        kind = ColumnKind::Bool;
        checkedValue = on;
        uncheckedValue = off;
        return *this;
    }
    GridColumn &picks(const QStringList &items) { editor = ColumnEditor::PickList; pickList = items; return *this; }
    GridColumn &ellipsis() { editor = ColumnEditor::Ellipsis; return *this; }
};
