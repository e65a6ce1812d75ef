#include "backoffice/documents/txz_xm.h"

#include "core/datamodule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Keeps the rows whose code or name contains the filter text, without regard to case.
class CodeOrNameFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setText(const QString &text)
    {
        m_text = text;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (m_text.isEmpty())
            return true;
        auto *m = static_cast<QSqlTableModel *>(sourceModel());
        for (const char *field : {"BM", "MC"}) {
            const int c = m->fieldIndex(QLatin1String(field));
            if (m->index(row, c, parent).data().toString().contains(m_text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    QString m_text;
};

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
    , m_view(new QTableView(this))
    , m_model(new QSqlTableModel(this, dm.db().handle()))
    , m_proxy(new CodeOrNameFilter(this))
{
    setObjectName(QStringLiteral("xz_xm"));
    setWindowTitle(QStringLiteral("项目选择"));
    resize(420, 360);
    if (!theInstance())
        theInstance() = this;

    auto *exit = new QPushButton(QStringLiteral("退出(&E)"), this);
    exit->setAutoDefault(false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("过滤："), this));
    bar->addWidget(m_filter, 1);
    bar->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view);

    // Direct mode: an edited item is written when its row is left.
    m_model->setTable(QStringLiteral("BM_XM"));
    m_model->setEditStrategy(QSqlTableModel::OnRowChange);
    m_model->setSort(m_model->fieldIndex(QStringLiteral("BM")), Qt::AscendingOrder);
    m_model->setHeaderData(m_model->fieldIndex(QStringLiteral("BM")), Qt::Horizontal, QStringLiteral("编码"));
    m_model->setHeaderData(m_model->fieldIndex(QStringLiteral("MC")), Qt::Horizontal, QStringLiteral("项目名称"));
    m_proxy->setSourceModel(m_model);
    m_view->setModel(m_proxy);
    m_view->setColumnHidden(m_model->fieldIndex(QStringLiteral("SZ")), true);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->verticalHeader()->setDefaultSectionSize(22);

    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &t) {
        static_cast<CodeOrNameFilter *>(m_proxy)->setText(t);
    });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { pick(index.row()); });
}

Txz_xm::~Txz_xm()
{
    if (theInstance() == this)
        theInstance() = nullptr;
}

Txz_xm *Txz_xm::instance(TDM_CS &dm)
{
    if (!theInstance())
        new Txz_xm(dm);
    return theInstance();
}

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
    m_model->setFilter(ItemChooserKind == QLatin1String("T") ? QStringLiteral("SZ=1") : QStringLiteral("(SZ=0 or SZ is null)"));
    m_model->select();
    QDialog::showEvent(event);
}

void Txz_xm::choose(const QString &kind, const QString &caller)
{
    ItemChooserKind = kind;
    ItemChooserCaller = caller;
    exec();
}

void Txz_xm::pick(int row)
{
    if (row < 0 || row >= m_proxy->rowCount())
        return;
    const QString name = m_proxy->index(row, m_model->fieldIndex(QStringLiteral("MC"))).data().toString();
    // "srd" writes into the income form, every other tag into the expense form.
    const QString tag = ItemChooserCaller == QLatin1String("srd") ? QStringLiteral("srd") : QStringLiteral("zcd");
    if (auto target = m_targets.value(tag))
        target(name);
    accept();
}
