/*
 * Lays out six tool buttons over a DataGrid. The four moves set the grid's current row directly,
 * while insert and delete only emit signals for the window to act on. Button order in the table
 * must match the Button enum.
 */
#include "ui/documents/gridnavigator.h"

#include "core/ui/datagrid.h"

#include <QHBoxLayout>
#include <QToolButton>

GridNavigator::GridNavigator(DataGrid *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
{
    const struct
    {
        const char *name;
        const char *glyph;
        const char *tip;
    } buttons[] = {
        {"first", "|◀", "第一条记录"},  {"prior", "◀", "上一条记录"}, {"next", "▶", "下一条记录"},
        {"last", "▶|", "最后一条记录"}, {"insert", "+", "插入记录"},  {"delete", "−", "删除记录"},
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Appending in table order is what lets m_buttons.at(First) through at(Delete) and button(b)
    // find the right button.
    for (const auto &b : buttons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setText(QString::fromUtf8(b.glyph));
        button->setToolTip(QString::fromUtf8(b.tip));
        // Like the grid's own keys, a click leaves the focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        button->setMinimumWidth(28);
        layout->addWidget(button);
        m_buttons.append(button);
    }
    // Counts the rows at click time, so Last reaches lines added after construction.
    const auto rows = [this] { return m_grid->gridModel()->rowCount(); };
    connect(m_buttons.at(First), &QToolButton::clicked, this, [this] { moveTo(0); });
    connect(m_buttons.at(Prior), &QToolButton::clicked, this, [this] { moveTo(m_grid->currentRow() - 1); });
    connect(m_buttons.at(Next), &QToolButton::clicked, this, [this] { moveTo(m_grid->currentRow() + 1); });
    connect(m_buttons.at(Last), &QToolButton::clicked, this, [this, rows] { moveTo(rows() - 1); });
    connect(m_buttons.at(Insert), &QToolButton::clicked, this, &GridNavigator::insertClicked);
    connect(m_buttons.at(Delete), &QToolButton::clicked, this, &GridNavigator::deleteClicked);
}

QToolButton *GridNavigator::button(Button b) const
{
    return m_buttons.at(b);
}

void GridNavigator::setEditable(bool editable)
{
    m_buttons.at(Insert)->setEnabled(editable);
    m_buttons.at(Delete)->setEnabled(editable);
}

void GridNavigator::moveTo(int row)
{
    // Out-of-range targets are clamped: Prior on row 0 asks for -1 and stays at 0, and Next on the
    // last of 5 rows asks for 5 and stays at 4. An empty grid leaves the current row untouched.
    const int count = m_grid->gridModel()->rowCount();
    if (count > 0)
        m_grid->setCurrentRow(std::clamp(row, 0, count - 1));
}
