#include "ui/documents/goodsdocumentform.h"

#include "core/datamodule.h"
#include "core/ui/datagrid.h"
#include "rules/documents/documentrecord.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

GoodsDocumentForm::GoodsDocumentForm(DocumentRecord *record, const QVector<GridColumn> &columns, QWidget *parent)
    : DocumentForm(record, parent)
    , m_grid(new DataGrid(this))
    , m_entry(new QLineEdit(this))
    , m_chooseGoods(new QPushButton(QStringLiteral("选择商品"), this))
    , m_approve(new QPushButton(QStringLiteral("审核通过"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消审核"), this))
    , m_header(new QGridLayout)
{
    numberBox()->setObjectName(QStringLiteral("Edit_id"));
    m_entry->setObjectName(QStringLiteral("TXMXZ"));
    m_entry->setToolTip(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可直接输入数量！"));
    for (QPushButton *b : {m_chooseGoods, m_approve, m_cancel})
        b->setAutoDefault(false);
    m_grid->setModel(&record->lines(), columns);
    m_grid->setFrozenColumns(0);

    auto *entryRow = new QHBoxLayout;
    entryRow->addWidget(new QLabel(QStringLiteral("商品："), this));
    entryRow->addWidget(m_entry, 1);
    entryRow->addWidget(m_chooseGoods);
    auto *approvalRow = new QHBoxLayout;
    approvalRow->addStretch();
    approvalRow->addWidget(m_approve);
    approvalRow->addWidget(m_cancel);

    m_header->addWidget(new QLabel(QStringLiteral("单号："), this), 0, 0);
    m_header->addWidget(numberBox(), 0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolBar());
    layout->addLayout(m_header);
    layout->addLayout(entryRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(approvalRow);

    watchKeys(numberBox());
    watchKeys(m_entry);

    // Ctrl+Up / Ctrl+Down step the number wherever the focus is in the window.
    for (const auto &[key, delta] : {std::pair{Qt::Key_Up, 1}, std::pair{Qt::Key_Down, -1}}) {
        auto *step = new QAction(this);
        step->setShortcut(QKeySequence(Qt::CTRL | key));
        step->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(step);
        connect(step, &QAction::triggered, this, [this, d = delta] {
            if (stepsNumber())
                stepNumber(d);
        });
    }

    connect(m_entry, &QLineEdit::returnPressed, this, &GoodsDocumentForm::runQuickEntry);
    connect(m_chooseGoods, &QPushButton::clicked, this, &GoodsDocumentForm::runQuickEntry);
    connect(m_approve, &QPushButton::clicked, this, &GoodsDocumentForm::approve);
    connect(m_cancel, &QPushButton::clicked, this, &GoodsDocumentForm::cancelApproval);
    connect(record, &DocumentRecord::approvalStateChanged, this, &GoodsDocumentForm::showApprovalState);
    connect(record, &DocumentRecord::totalsChanged, this, [this] { showHeader(); });
    showApprovalState(false);
}

int GoodsDocumentForm::currentLine() const
{
    const int row = m_grid->currentSourceRow();
    return row >= 0 && row < record().lines().count() ? row : (record().lines().isEmpty() ? -1 : 0);
}

void GoodsDocumentForm::setCurrentLine(int row)
{
    m_grid->setCurrentRow(row);
}

void GoodsDocumentForm::showRecord()
{
    showHeader();
    showApprovalState(record().isApproved());
}

void GoodsDocumentForm::showApprovalState(bool approved)
{
    const bool open = record().isOpen();
    m_approve->setEnabled(open && !approved);
    m_cancel->setEnabled(open && approved);
    m_entry->setEnabled(!approved);
    m_chooseGoods->setEnabled(!approved);
    m_grid->setReadOnly(approved);
    for (QWidget *w : std::as_const(m_locked))
        w->setEnabled(!approved);
}

void GoodsDocumentForm::approve()
{
    setCursor(Qt::WaitCursor);
    record().setApproved(true);
    unsetCursor();
    showRecord();
}

void GoodsDocumentForm::cancelApproval()
{
    record().setApproved(false);
    showRecord();
}

void GoodsDocumentForm::runQuickEntry()
{
    if (!record().isOpen())
        return;
    const QString text = m_entry->text();
    if (text.isEmpty()) {
        emptyQuickEntry();
        return;
    }
    const auto result = record().quickEntry(text, currentLine());
    switch (result.outcome) {
    case DocumentRecord::EntryOutcome::Chooser:
        showQuickChooser(text, result.matches);
        break;
    case DocumentRecord::EntryOutcome::QuantitySet:
    case DocumentRecord::EntryOutcome::LineAdded:
        setCurrentLine(result.row);
        m_entry->clear();
        m_entry->setFocus();
        break;
    case DocumentRecord::EntryOutcome::NotFound:
        m_entry->clear();
        break;
    case DocumentRecord::EntryOutcome::Ignored:
        break;
    }
}

void GoodsDocumentForm::showQuickChooser(const QString &, const QVector<QSqlRecord> &)
{
}

void GoodsDocumentForm::stepNumber(int delta)
{
    QString next;
    const bool shortMode = record().dm().ShortBillNoMode == QLatin1String("T");
    if (numberBox()->text().isEmpty() || !DocumentRecord::stepNumber(numberBox()->text(), delta, shortMode, &next))
        return;
    numberBox()->setText(next);
}

void GoodsDocumentForm::beginCurrentLine()
{
    if (record().lines().isEmpty())
        insertLineAtCurrent();
    else
        m_editingLine = record().lines().lineId(currentLine());
}

void GoodsDocumentForm::insertLineAtCurrent()
{
    DocumentLines &lines = record().lines();
    const int at = lines.insertLine(qMax(0, currentLine()));
    m_editingLine = lines.lineId(at);
    if (at < 0)
        return; // approved: no new lines
    lines.setValueQuietly(at, QStringLiteral("ID"), record().number());
    setCurrentLine(at);
}

void GoodsDocumentForm::setLineField(const QString &field, const QVariant &value)
{
    const int row = record().lines().rowOf(m_editingLine);
    if (row >= 0)
        record().lines().setValue(row, field, value);
}

void GoodsDocumentForm::postLine()
{
    m_editingLine = 0;
    showHeader();
}

void GoodsDocumentForm::resetQuickEntry()
{
    m_entry->clear();
    m_entry->setFocus();
}

bool GoodsDocumentForm::handlesEnter(QWidget *w) const
{
    // The entry box runs the goods entry; grid cells move to the next column themselves.
    return w == m_entry || m_grid->isAncestorOf(w);
}

