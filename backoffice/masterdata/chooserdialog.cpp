/*
 * Base dialog for picking one row from a read-only, single-selection table: the chosen row always
 * reaches pickRow through pickCurrent, whether it comes from a double click, "+" or Enter. The
 * EnterKey mode given at construction decides whether Enter picks or only moves focus.
 * setListModel keeps the first row current after every model reset. watchKeys must run after the
 * dialog's widgets are built, because only widgets that exist at that moment get the key filter.
 */
#include "backoffice/masterdata/chooserdialog.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

ChooserDialog::ChooserDialog(EnterKey enter, QWidget *parent)
    : QDialog(parent)
    , m_enter(enter)
    , m_view(new QTableView(this))
{
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(true);
    // Tab leaves the table instead of stepping between cells, so focus moves on to the next
    // control.
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height of the font height plus 6 pixels, so a 14-pixel font gives 20-pixel
    // rows.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setHighlightSections(false);
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            pickCurrent();
    });
}

void ChooserDialog::setListModel(QAbstractItemModel *model)
{
    // Drops every link from the old model to this dialog, so a reset of the old model no longer
    // moves the current row here.
    if (QAbstractItemModel *old = m_view->model())
        disconnect(old, nullptr, this, nullptr);
    m_view->setModel(model);
    // Setting the same model again does not double this link, because the disconnect above removed
    // it first.
    connect(model, &QAbstractItemModel::modelReset, this, &ChooserDialog::makeFirstRowCurrent);
    makeFirstRowCurrent();
}

void ChooserDialog::makeFirstRowCurrent()
{
    QAbstractItemModel *model = m_view->model();
    // On an empty model the current index is left alone.
    if (model && model->rowCount() > 0)
        m_view->setCurrentIndex(model->index(0, 0));
}

int ChooserDialog::currentRow() const
{
    const QAbstractItemModel *model = m_view->model();
    if (!model || model->rowCount() == 0)
        return -1;
    const QModelIndex current = m_view->currentIndex();
    // If rows exist but none is current, row 0 is used, so "+" still picks the first row.
    return current.isValid() ? current.row() : 0;
}

void ChooserDialog::pickCurrent()
{
    const int row = currentRow();
    if (row >= 0)
        pickRow(row);
}

void ChooserDialog::watchKeys()
{
    // Widgets added after this call are not watched.
    installEventFilter(this);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

QPushButton *ChooserDialog::addButton(QBoxLayout *bar, const QString &text)
{
    auto *button = new QPushButton(text);
    // No button acts as the default, so Enter reaches the event filter instead of clicking a
    // button.
    button->setAutoDefault(false);
    button->setDefault(false);
    bar->addWidget(button);
    return button;
}

QLineEdit *ChooserDialog::addFilterBar(QBoxLayout *layout)
{
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("过滤：")));
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("filterBox"));
    bar->addWidget(box, 1);
    layout->addLayout(bar);
    return box;
}

bool ChooserDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Matches on the typed character, so any key that types "+" picks; the key is eaten and
        // never reaches the filter box.
        if (key->text() == QLatin1String("+")) {
            pickCurrent();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (m_enter == EnterKey::Picks)
                pickCurrent();
            else
                focusNextChild();
            // Enter is eaten in both modes, so QDialog never acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
