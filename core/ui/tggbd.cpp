/*
 * Edits a grid's column layout (name, width, shown) in a fixed-size dialog. It loads the stored
 * rows for the layout name from the database, or falls back to the grid's current columns. The
 * rows are shown through an inner DataGrid over a GridLayoutModel. Save writes them to the
 * database and Clear empties the model. Every way of closing goes through done(), which refuses
 * while closeCheck reports a problem and otherwise applies the rows to the grid.
 */
#include "core/ui/tggbd.h"

#include "core/database.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The one caption used by every message this dialog shows.
const QString Caption = QStringLiteral("提示：");
}

TGGBD::TGGBD(DataGrid *grid, const QString &layoutName, Database &db, QWidget *parent)
    : QDialog(parent), m_grid(grid), m_name(layoutName), m_db(db), m_rows(new GridLayoutModel(this))
{
    setWindowTitle(QStringLiteral("表栏"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(520, 345);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QVector<GridLayoutRow> rows;
    // A failed load is reported, and the dialog still opens with the grid's own columns, as it
    // does for an empty stored layout.
    try {
        rows = GridLayout::load(db, layoutName);
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    if (rows.isEmpty())
        rows = GridLayout::fromColumns(layoutName, grid->columnStates());
    m_rows->setRows(rows);

    m_rowsGrid = new DataGrid(this);
    m_rowsGrid->setFooterVisible(false);
    m_rowsGrid->setModel(m_rows, {
        GridColumn::text(QStringLiteral("T_Name"), QStringLiteral("表栏"), 260),
        GridColumn::text(QStringLiteral("T_KD"), QStringLiteral("宽度"), 100).kindIs(ColumnKind::Integer),
        GridColumn::text(QStringLiteral("T_XS"), QStringLiteral("显示"), 80).checkBox(QStringLiteral("T"), QStringLiteral("F")),
    });
    m_rowsGrid->setDataSetIsQuery(false);

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_clear = new QPushButton(QStringLiteral("清空"), this);
    m_exit = new QPushButton(QStringLiteral("退出"), this);
    // With auto-default off, Enter in the grid presses none of these buttons.
    m_save->setAutoDefault(false);
    m_clear->setAutoDefault(false);
    m_exit->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &TGGBD::save);
    connect(m_clear, &QPushButton::clicked, this, &TGGBD::clearRows);
    // QDialog routes close() through reject() into done(), so the exit button is also subject to
    // the check there.
    connect(m_exit, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_rowsGrid, 1);
    layout->addLayout(buttons);
    m_rowsGrid->setCurrentRow(0);
}

void TGGBD::save()
{
    try {
        // The model's rows stay as they are whether saving works or not, so a failed save can be
        // retried.
        GridLayout::save(m_db, m_name, m_rows->rows());
    } catch (const DbError &e) {
        Messages::warning(QStringLiteral("保存失败！原因：") + e.text(), Caption);
        return;
    }
    Messages::information(QStringLiteral("保存成功！"), Caption);
}

void TGGBD::clearRows()
{
    m_rows->clear();
}

void TGGBD::done(int result)
{
    const QString refused = GridLayout::closeCheck(m_rows->rows(), m_grid->frozenColumns());
    // A non-empty text is the reason for refusing; returning without calling QDialog::done keeps
    // the dialog open.
    if (!refused.isEmpty()) {
        Messages::warning(refused, Caption);
        return;
    }
    QVector<GridColumnState> states = m_grid->columnStates();
    // The edits are applied to a copy of the grid's column states, which is then handed back to
    // the grid in one call.
    GridLayout::applyEdited(states, m_rows->rows());
    m_grid->setColumnStates(states, true);
    QDialog::done(result);
}
