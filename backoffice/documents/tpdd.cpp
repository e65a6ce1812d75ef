/*
 * A stocktake document form built on GoodsDocumentForm, whose record is a StocktakeDocument. Date
 * and remark edits write the RQ and BZ header fields. The record's headerChanged signal brings
 * those values back through showHeader, under signal blockers. "生 成" fills the lines through the
 * document's generate, optionally including goods with zero stock, and is enabled only while the
 * record is open and not approved. Saving first asks the document for a problem text. Goods
 * choosers reach this form through the "tpdd" tag under which it registers.
 */
#include "backoffice/documents/tpdd.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp_xs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QColor>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>

namespace {

// The longest remark bindRemarkBox lets through to the BZ header field.
constexpr int RemarkLength = 100;
// The form registers under this tag and passes it to both choosers, so their results come back to
// this form.
const QString Tag = QStringLiteral("tpdd");

QVector<GridColumn> columns()
{
    using C = GridColumn;
    // What the user counts and prices with stands out: red on grey.
    const auto counted = [](GridColumn c) {
        c.foreground = QColor(Qt::red);
        c.shaded = true;
        return c;
    };
    // At 1024×768 the columns up to 库存金额 fit the window without a scroll.
    return {
        C::text(QStringLiteral("ID"), QStringLiteral("单号")).hidden(),
        C::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 75).footerLabel(QStringLiteral("合 计：")).ellipsis(),
        C::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 100).readOnlyColumn(),
        C::text(QStringLiteral("TXM"), QStringLiteral("条形码"), 85).readOnlyColumn(),
        C::text(QStringLiteral("XH"), QStringLiteral("型号"), 40).readOnlyColumn(),
        C::text(QStringLiteral("DW"), QStringLiteral("单位"), 35).readOnlyColumn(),
        C::text(QStringLiteral("SCCJ"), QStringLiteral("生产厂家"), 50).readOnlyColumn(),
        C::text(QStringLiteral("JX"), QStringLiteral("剂型"), 60).hidden(),
        C::text(QStringLiteral("SCPH"), QStringLiteral("生产批号"), 60),
        C::text(QStringLiteral("YXQZ"), QStringLiteral("有效期至"), 75),
        C::text(QStringLiteral("SL"), QStringLiteral("账面数量"), 55).readOnlyColumn().sum(),
        counted(C::text(QStringLiteral("XSL"), QStringLiteral("实际数量"), 55)),
        C::text(QStringLiteral("YKSL"), QStringLiteral("盈亏数量"), 55).readOnlyColumn(),
        counted(C::text(QStringLiteral("XJE"), QStringLiteral("单价"), 60).format(QStringLiteral("#0.00"))),
        counted(C::text(QStringLiteral("YKJE"), QStringLiteral("盈亏金额"), 65).format(QStringLiteral("#0.00"))),
        C::text(QStringLiteral("JE"), QStringLiteral("库存金额"), 70).format(QStringLiteral("#0.00")).sum(),
        C::text(QStringLiteral("BZ"), QStringLiteral("备注"), 120),
    };
}

} // namespace

// The static_cast relies on record() returning the StocktakeDocument just handed to the base.
Tpdd::Tpdd(TDM_CS &dm, QWidget *parent)
    : GoodsDocumentForm(new StocktakeDocument(dm), columns(), parent)
    , m_document(static_cast<StocktakeDocument *>(&record()))
    , m_date(new DateBox(this))
    , m_maker(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_generate(new QPushButton(QStringLiteral("生 成"), this))
    , m_zeroStock(new QCheckBox(QStringLiteral("含库存为零商品"), this))
{
    setObjectName(QStringLiteral("pdd"));
    fillMdiArea();
    setWindowTitle(QStringLiteral("盘点单"));
    resize(1000, 600);
    addStandardToolButtons();

    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_maker->setEnabled(false);
    // The remark box is as tall as two maker boxes.
    m_remark->setFixedHeight(m_maker->sizeHint().height() * 2);
    m_generate->setAutoDefault(false);
    quickEntryLabel()->setText(QStringLiteral("快捷选择："));
    quickEntryBox()->setPlaceholderText(QStringLiteral("可直接输入编码、条码、简拼进行方便选择！"));
    chooseGoodsButton()->setText(QStringLiteral("选 择"));
    for (QTableView *view : {grid()->view(), grid()->frozenView()})
        view->setAlternatingRowColors(true);

    QGridLayout *h = headerLayout();
    numberLabel()->setText(QStringLiteral("单    号："));
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 4);
    h->addWidget(useHandlerBox(), 0, 5);
    h->addWidget(new QLabel(QStringLiteral("制单人："), this), 0, 6);
    h->addWidget(m_maker, 0, 7);
    h->addWidget(m_generate, 1, 0);
    h->addWidget(m_zeroStock, 1, 1);
    h->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 4, Qt::AlignTop);
    h->addWidget(m_remark, 1, 5, 1, 3);
    h->setColumnStretch(1, 1);
    h->setColumnStretch(3, 1);
    h->setColumnStretch(7, 1);

    useGridNavigator(NavigatorLock::InsertAndDelete);
    addApprovalLocked(m_generate);
    for (QWidget *w : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_remark),
                       static_cast<QWidget *>(m_generate), static_cast<QWidget *>(m_zeroStock)})
        watchKeys(w);

    // Each date change is written to the record at once; showHeader blocks m_date, so showing a
    // date does not write it back.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { record().setHeader(QStringLiteral("RQ"), d); });
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { record().setHeader(QStringLiteral("BZ"), t); });
    connect(m_generate, &QPushButton::clicked, this, &Tpdd::generate);
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        if (XZSP_XS)
            XZSP_XS->choose(Tag);
    });
    // Any header change, including those made by generate or by loading a record, redraws the
    // header boxes.
    connect(m_document, &DocumentRecord::headerChanged, this, [this] { showHeader(); });

    m_goodsTarget = ChooserTargets::goodsLines().add(Tag, this);
    showRecord();
}

void Tpdd::showHeader()
{
    const DocumentRecord &d = record();
    // Both editors are blocked so that showing values does not fire their handlers and write RQ or
    // BZ again.
    const QSignalBlocker b1(m_date), b2(m_remark);
    m_date->showDate(d.header(QStringLiteral("RQ")));
    m_maker->setText(d.header(QStringLiteral("ZDR")).toString());
    const QString remark = d.header(QStringLiteral("BZ")).toString();
    // Set only when the text differs, because setPlainText would move the cursor while the user is
    // typing and each keystroke comes back through headerChanged.
    if (m_remark->toPlainText() != remark)
        m_remark->setPlainText(remark);
}

void Tpdd::showApprovalState(bool approved)
{
    GoodsDocumentForm::showApprovalState(approved);
    // Applied after the base state, so "生 成" stays off for approved records and for records that
    // are not open.
    m_generate->setEnabled(record().isOpen() && !approved);
}

void Tpdd::generate()
{
    // A cell still being edited is committed first, so generate works from the lines as typed.
    grid()->commitEdit();
    setCursor(Qt::WaitCursor);
    m_document->generate(m_zeroStock->isChecked());
    unsetCursor();
}

void Tpdd::saveDocument()
{
    if (record().isOpen()) {
        // Only an open record is checked; otherwise the base save runs directly.
        const QString problem = m_document->saveProblem();
        if (!problem.isEmpty()) {
            Messages::information(problem, QStringLiteral("提示"));
            return;
        }
    }
    GoodsDocumentForm::saveDocument();
}

void Tpdd::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    // The matched records are ignored; the chooser, when it exists, searches the text itself under
    // this form's tag.
    if (xspxxs)
        xspxxs->showFor(Tag, text);
}

void Tpdd::emptyQuickEntry()
{
    // An empty box lists every stock row.
    runEntry(QString(), false);
}
