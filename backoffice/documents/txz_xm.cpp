/*
 * Shows the rows of table BM_XM in an item chooser, read through a QSqlTableModel and filtered as
 * the user types. One dialog serves the whole run, tracked by a QPointer. Forms register callbacks
 * by tag, and choose() sets the kind and caller before running the dialog modally. Each show
 * re-filters the rows on SZ for the kind and reselects them. A double-click, or pick() on a shown
 * row, sends the MC name to the callback for "srd" or "zcd" and then accepts.
 */
#include "backoffice/documents/txz_xm.h"

#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/ui/datagrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the dialog is destroyed, so a later instance() makes a
// new one.
QPointer<Txz_xm> &theInstance()
{
    static QPointer<Txz_xm> p;
    return p;
}

} // namespace

Txz_xm::Txz_xm(TDM_CS &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
    , m_filter(new QLineEdit(this))
    , m_grid(new DataGrid(this))
    , m_model(new QSqlTableModel(this, dm.db().handle()))
{
    setObjectName(QStringLiteral("xz_xm"));
    setWindowTitle(QStringLiteral("项目选择"));
    resize(420, 360);
    // The first dialog built becomes the run's instance; any later one does not replace it.
    if (!theInstance())
        theInstance() = this;

    auto *exit = new QPushButton(QStringLiteral("退出(&E)"), this);
    exit->setAutoDefault(false);
    auto *bar = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("过滤："), this);
    caption->setBuddy(m_filter);
    bar->addWidget(caption);
    bar->addWidget(m_filter, 1);
    bar->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid);

    // Direct mode: an edited item is written when its row is left.
    m_model->setTable(dm.db().modelTableName(QStringLiteral("BM_XM")));
    m_model->setEditStrategy(QSqlTableModel::OnRowChange);
    // Rows are sorted by code, ascending.
    m_model->setSort(m_model->fieldIndex(QStringLiteral("BM")), Qt::AscendingOrder);
    m_grid->setModel(m_model, {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 90),
                               GridColumn::text(QStringLiteral("MC"), QStringLiteral("项目名称"), 260)});
    m_grid->setFooterVisible(false);

    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The rows whose code or name contains the text, without regard to case.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_grid->setQuickFilter(t, {QStringLiteral("BM"), QStringLiteral("MC")});
    });
    // The grid reports the model's row, not the filtered position.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int sourceRow) { pickSource(sourceRow); });
}

// Clears the instance only if it is this dialog.
Txz_xm::~Txz_xm()
{
    if (theInstance() == this)
        theInstance() = nullptr;
}

// The dialog is made with no parent and records itself in its constructor. dm is used only on that
// first call; later calls ignore it.
Txz_xm *Txz_xm::instance(TDM_CS &dm)
{
    if (!theInstance())
        new Txz_xm(dm);
    return theInstance();
}

Txz_xm *Txz_xm::current()
{
    return theInstance();
}

// A new callback under an existing tag replaces the old one.
void Txz_xm::setTarget(const QString &tag, std::function<void(const QString &)> target)
{
    m_targets.insert(tag, std::move(target));
}

void Txz_xm::clearTarget(const QString &tag)
{
    m_targets.remove(tag);
}

void Txz_xm::showEvent(QShowEvent *event)
{
    // Kind "T" keeps rows with SZ=1, and every other kind, "F" included, keeps rows with SZ=0 or
    // no SZ. The rows are reselected on each show, so a kind change and rows saved since the last
    // show both take effect.
    m_model->setFilter(ItemChooserKind == QLatin1String("T") ? QStringLiteral("SZ=1") : QStringLiteral("(SZ=0 or SZ is null)"));
    m_model->select();
    QDialog::showEvent(event);
}

// Kind and caller stay set after exec returns. They decide the filter and the target for this run.
void Txz_xm::choose(const QString &kind, const QString &caller)
{
    ItemChooserKind = kind;
    ItemChooserCaller = caller;
    exec();
}

int Txz_xm::shownRows() const
{
    return m_grid->gridModel()->rowCount();
}

// row counts within the filtered list. An out-of-range row does nothing. Otherwise it is made
// current and mapped back to its model row.
void Txz_xm::pick(int row)
{
    if (row < 0 || row >= shownRows())
        return;
    m_grid->setCurrentRow(row);
    pickSource(m_grid->currentSourceRow());
}

void Txz_xm::pickSource(int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= m_model->rowCount())
        return;
    const QString name = m_model->index(sourceRow, m_model->fieldIndex(QStringLiteral("MC"))).data().toString();
    // "srd" writes into the income form, every other tag into the expense form.
    const QString tag = ItemChooserCaller == QLatin1String("srd") ? QStringLiteral("srd") : QStringLiteral("zcd");
    // With no form registered under the tag, nothing is written, yet the dialog still accepts. For
    // example, caller "abc" maps to "zcd".
    if (auto target = m_targets.value(tag))
        target(name);
    accept();
}
