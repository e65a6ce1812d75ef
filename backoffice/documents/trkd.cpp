/*
 * Purchase receipt and purchase return windows sharing one form over PurchaseDocument.
 * TPurchaseForm builds the header (date, handler, maker, supplier code and name, remark) and the
 * footer amounts (total, paid, unpaid). Edits in those widgets are written into the document's
 * header fields, and every headerChanged from the document redraws the widgets through showHeader.
 * A supplier code is stored on each keystroke but is only looked up when the code box loses focus,
 * through eventFilter and leaveSupplierCode. Trkd and Tthd add their own buttons and goods
 * choosers, then call showRecord again once their widgets are in place.
 */
#include "backoffice/documents/trkd.h"

#include "backoffice/documents/tnewbm_sp.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "core/ui/datagrid.h"
#include "core/ui/wholetextentry.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

// Maximum length handed to bindRemarkBox for the header remark.
constexpr int RemarkLength = 100;
const QString Caption = QStringLiteral("提示");
const QString EntryHint = QStringLiteral("可直接输入编码、条码、简拼进行选择！也可直接输入数量！");

// Both kinds share eight leading columns and end with 金额 and 备注. A receipt inserts 原价, 折扣率, 单价 and
// 数量 between them, giving 14 columns. A return inserts only 数量 and a three-decimal 单价, giving 12.
QVector<GridColumn> columnsOf(PurchaseDocument::Kind kind)
{
    using C = GridColumn;
    // Narrow enough that 数量 and 金额 show without scrolling in the work area of a 1024×768 screen.
    QVector<GridColumn> c{
        C::text(QStringLiteral("ID"), QStringLiteral("单号")).hidden(),
        C::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 80).footerLabel(QStringLiteral("合 计：")).ellipsis(),
        C::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 120).readOnlyColumn(),
        C::text(QStringLiteral("TXM"), QStringLiteral("条形码"), 95).readOnlyColumn(),
        C::text(QStringLiteral("XH"), QStringLiteral("型号"), 50).readOnlyColumn(),
        C::text(QStringLiteral("DW"), QStringLiteral("单位"), 40).readOnlyColumn(),
        C::text(QStringLiteral("SCCJ"), QStringLiteral("其他属性"), 60).readOnlyColumn(),
        C::text(QStringLiteral("YXQZ"), QStringLiteral("有效期至"), 75),
    };
    if (kind == PurchaseDocument::Kind::Receipt) {
        c << C::text(QStringLiteral("ZQDJ"), QStringLiteral("原价"), 60)
          << C::text(QStringLiteral("ZK"), QStringLiteral("折扣率"), 50)
          << C::text(QStringLiteral("DJ"), QStringLiteral("单价"), 60)
          << C::text(QStringLiteral("SL"), QStringLiteral("数量"), 60).sum();
    } else {
        // The quantity comes before the price here.
        c << C::text(QStringLiteral("SL"), QStringLiteral("数量"), 60).sum()
          << C::text(QStringLiteral("DJ"), QStringLiteral("单价"), 60).format(QStringLiteral("#0.000"));
    }
    // 金额 is summed into the footer in both kinds, as is 数量 above.
    c << C::text(QStringLiteral("JE"), QStringLiteral("金额"), 70).format(QStringLiteral("#0.00")).sum()
      << C::text(QStringLiteral("BZ"), QStringLiteral("备注"), 120);
    return c;
}

// A null header value shows as an empty box rather than a zero; anything else is converted by
// Database::toNumber and formatted to 2 places.
QString amountText(const QVariant &value)
{
    return value.isNull() ? QString() : Decimal::toFixed(Database::toNumber(value), 2);
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

} // namespace

// The base form receives a new PurchaseDocument, and m_document is that same object, cast back
// from record(). All later document calls go through it.
TPurchaseForm::TPurchaseForm(TDM_CS &dm, PurchaseDocument::Kind kind, const QString &supplierTag,
                             const QString &goodsTag, QWidget *parent)
    : GoodsDocumentForm(new PurchaseDocument(dm, kind), columnsOf(kind), parent)
    , m_document(static_cast<PurchaseDocument *>(&record()))
    , m_date(new DateBox(this))
    , m_maker(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_supplierCode(new QLineEdit(this))
    , m_supplierButton(new QPushButton(QStringLiteral("..."), this))
    , m_supplierName(new QLineEdit(this))
    , m_total(new QLineEdit(this))
    , m_paid(new QLineEdit(this))
    , m_unpaid(new QLineEdit(this))
    , m_supplierTag(supplierTag)
{
    fillMdiArea();
    const bool receipt = kind == PurchaseDocument::Kind::Receipt;
    // The object name tells the two kinds apart: "rkd" for the receipt, "thd" for the return.
    setObjectName(receipt ? QStringLiteral("rkd") : QStringLiteral("thd"));
    resize(1000, 600);
    addStandardToolButtons();

    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_maker->setReadOnly(true);
    // m_supplierCode is constructed earlier in the initializer list, so its size hint can set the
    // remark to two line-heights.
    m_remark->setFixedHeight(m_supplierCode->sizeHint().height() * 2);
    m_supplierCode->setObjectName(QStringLiteral("GHSBM"));
    m_supplierCode->setMaxLength(50);
    m_supplierButton->setFixedWidth(28);
    m_supplierButton->setAutoDefault(false);
    m_supplierName->setObjectName(QStringLiteral("GHSMC"));
    m_supplierName->setAccessibleName(QStringLiteral("供货商名称"));
    // The return's name and maker boxes are disabled, the receipt's read-only.
    m_supplierName->setReadOnly(true);
    // Only the return disables the name and maker boxes; the receipt leaves them enabled but
    // read-only.
    if (!receipt) {
        m_supplierName->setEnabled(false);
        m_maker->setEnabled(false);
    }
    m_total->setEnabled(false);
    m_unpaid->setEnabled(false);
    // The three footer amounts share the same right alignment and a fixed width of 110.
    for (QLineEdit *box : {m_total, m_paid, m_unpaid}) {
        box->setAlignment(Qt::AlignRight);
        box->setFixedWidth(110);
    }
    // The paid box's object name differs by kind: "SF" for the receipt, "SS" for the return.
    m_paid->setObjectName(receipt ? QStringLiteral("SF") : QStringLiteral("SS"));
    WholeTextEntry::install(m_paid);
    quickEntryBox()->setPlaceholderText(EntryHint);

    // Row 0 carries date, handler and maker in columns 2 to 7. Row 1 carries the supplier group
    // across columns 1 to 3 and the remark across columns 5 to 7. Only columns 1, 3 and 7 stretch.
    QGridLayout *h = headerLayout();
    numberLabel()->setText(QStringLiteral("单    号："));
    h->addWidget(label(QStringLiteral("日期："), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(label(QStringLiteral("经办人："), this), 0, 4);
    h->addWidget(useHandlerBox(), 0, 5);
    h->addWidget(label(QStringLiteral("制单人："), this), 0, 6);
    h->addWidget(m_maker, 0, 7);
    h->addWidget(label(QStringLiteral("供货商："), this), 1, 0);
    auto *supplier = new QHBoxLayout;
    supplier->setSpacing(2);
    supplier->addWidget(m_supplierCode, 1);
    supplier->addWidget(m_supplierButton);
    supplier->addWidget(m_supplierName, 2);
    h->addLayout(supplier, 1, 1, 1, 3);
    h->addWidget(label(QStringLiteral("备注："), this), 1, 4, Qt::AlignTop);
    h->addWidget(m_remark, 1, 5, 1, 3);
    h->setColumnStretch(1, 1);
    h->setColumnStretch(3, 1);
    h->setColumnStretch(7, 1);

    QHBoxLayout *footer = footerLayout();
    // Each pair adds a label, a box and a 12-pixel gap. `at` therefore runs 0 to 8, and the three
    // amounts land in front of whatever the base form already placed in the footer.
    int at = 0;
    for (const auto &[text, box] : {std::pair{receipt ? QStringLiteral("应付：") : QStringLiteral("应收："), m_total},
                                    std::pair{receipt ? QStringLiteral("实付：") : QStringLiteral("实收："), m_paid},
                                    std::pair{QStringLiteral("未结："), m_unpaid}}) {
        footer->insertWidget(at++, label(text, this));
        footer->insertWidget(at++, box);
        footer->insertSpacing(at++, 12);
    }

    useGridNavigator(NavigatorLock::InsertAndDelete);
    useEntryFocusAfterNew();
    // These widgets are handed to addApprovalLocked, so the paid amount and the supplier fields go
    // through the base form's approval locking.
    for (QWidget *w : {static_cast<QWidget *>(m_paid), static_cast<QWidget *>(m_supplierCode),
                       static_cast<QWidget *>(m_supplierButton)})
        addApprovalLocked(w);
    for (QWidget *w : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_maker),
                       static_cast<QWidget *>(m_remark), static_cast<QWidget *>(m_supplierCode),
                       static_cast<QWidget *>(m_supplierButton), static_cast<QWidget *>(m_paid)})
        watchKeys(w);

    // Each date change goes straight into the RQ header field. showHeader blocks this signal while
    // it redraws, so the redraw is not written back.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { record().setHeader(QStringLiteral("RQ"), d); });
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { record().setHeader(QStringLiteral("BZ"), t); });
    connect(m_supplierCode, &QLineEdit::textEdited, this, [this](const QString &code) {
        // The name shown belongs to the code before; leaving the box looks the new one up.
        m_document->setSupplierCode(code);
        m_document->setSupplierName(QString());
    });
    connect(m_supplierButton, &QPushButton::clicked, this, &TPurchaseForm::chooseSupplier);
    // The raw text is passed on every keystroke, even when it is not yet a valid number; showPaid
    // decides later whether to redisplay it.
    connect(m_paid, &QLineEdit::textEdited, m_document, &PurchaseDocument::setPaidText);
    // Clicking a 商品编码 ellipsis first makes that row current, so the subclass chooser fills the
    // line that was clicked.
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseGoodsForLine();
    });
    connect(m_document, &DocumentRecord::headerChanged, this, [this] { showHeader(); });
    // After a load the paid box always shows the stored amount, discarding any unparsed text from
    // the previous document.
    connect(m_document, &DocumentRecord::loaded, this, [this] { showPaid(false); });

    // The tags given to the constructor are the ones the supplier and goods choosers are later
    // asked to use.
    m_supplierTarget = ChooserTargets::suppliers().add(supplierTag, this);
    m_goodsTarget = ChooserTargets::goodsLines().add(goodsTag, this);
    // The subclasses call showRecord once more after adding their own widgets.
    showRecord();
}

// Signals are blocked so the redraw does not feed back into the document through dateChanged or
// textEdited. The remark and code boxes are only reset when their text differs, so a box matching
// the document is left as it is.
void TPurchaseForm::showHeader()
{
    const DocumentRecord &d = record();
    const QSignalBlocker b1(m_date), b2(m_remark), b3(m_supplierCode);
    m_date->showDate(d.header(QStringLiteral("RQ")));
    m_maker->setText(d.header(QStringLiteral("ZDR")).toString());
    const QString remark = d.header(QStringLiteral("BZ")).toString();
    if (m_remark->toPlainText() != remark)
        m_remark->setPlainText(remark);
    const QString code = d.header(QStringLiteral("GHSBM")).toString();
    if (m_supplierCode->text() != code)
        m_supplierCode->setText(code);
    m_supplierName->setText(d.header(QStringLiteral("GHSMC")).toString());
    m_total->setText(amountText(d.header(QStringLiteral("ZJE"))));
    m_unpaid->setText(amountText(d.header(QStringLiteral("QK"))));
    // While the user is in the paid box its text is left alone; focus-out redraws it.
    if (!m_paid->hasFocus())
        showPaid(true);
}

// Example: with keepRefusedText true, a typed "12a" that ParseTypedNumber rejects stays in the
// box. An empty box, or one that parses, is replaced by the document's paid field. With false, the
// stored amount is always shown.
void TPurchaseForm::showPaid(bool keepRefusedText)
{
    // A text that is not an amount stays for the user to mend; the save names the problem.
    double typed = 0;
    if (keepRefusedText && !m_paid->text().trimmed().isEmpty()
        && !TextUtil::ParseTypedNumber(m_paid->text(), TextUtil::NumberBox::Amount, &typed))
        return;
    m_paid->setText(amountText(record().header(m_document->paidField())));
}

bool TPurchaseForm::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the paid box calls enterPaidBox, then shows the stored paid amount and the current
    // QK.
    if (watched == m_paid && event->type() == QEvent::FocusIn) {
        m_document->enterPaidBox();
        showPaid(false);
        m_unpaid->setText(amountText(record().header(QStringLiteral("QK"))));
    } else if (watched == m_paid && event->type() == QEvent::FocusOut) {
        showPaid(true);
    } else if (watched == m_supplierCode && event->type() == QEvent::FocusOut) {
        leaveSupplierCode();
    }
    // Every event is still passed on to the base form's filter.
    return GoodsDocumentForm::eventFilter(watched, event);
}

void TPurchaseForm::leaveSupplierCode()
{
    const QString code = m_supplierCode->text();
    // The lookup is skipped for an empty code, a closed or approved record, or a lookup already
    // running. m_lookingUp keeps a FocusOut that arrives during lookupSupplier from starting a
    // second lookup.
    if (m_lookingUp || code.isEmpty() || !record().isOpen() || record().isApproved())
        return;
    m_lookingUp = true;
    const bool found = m_document->lookupSupplier(code);
    m_lookingUp = false;
    // A failed lookup puts the focus back on the code box through a zero-delay timer, so it takes
    // effect after the current focus change has finished.
    if (!found)
        QTimer::singleShot(0, m_supplierCode, qOverload<>(&QWidget::setFocus));
}

void TPurchaseForm::chooseSupplier()
{
    // Nothing happens while xzghs is null. The tag is the one this window registered with
    // ChooserTargets::suppliers() in the constructor.
    if (xzghs)
        xzghs->choose(m_supplierTag);
}

void TPurchaseForm::setSupplierCode(const QString &code)
{
    m_document->setSupplierCode(code);
}

void TPurchaseForm::setSupplierName(const QString &name)
{
    m_document->setSupplierName(name);
}

void TPurchaseForm::printDocument()
{
    // A save problem stops the print before anything is saved.
    const QString problem = m_document->saveProblem();
    if (!problem.isEmpty()) {
        Messages::information(problem, Caption);
        return;
    }
    // The save shows its own failure; the shown document prints all the same.
    record().save();
    printRecord(false);
}

// ------------------------------------------------------------------ Trkd

Trkd::Trkd(TDM_CS &dm, QWidget *parent)
    : TPurchaseForm(dm, PurchaseDocument::Kind::Receipt, QStringLiteral("TXSD"), QStringLiteral("trkd"), parent)
    , m_quickNew(new QPushButton(QStringLiteral("快速添加新商品"), this))
    , m_everyGoods(new QPushButton(QStringLiteral("一键入库"), this))
{
    // Both extra buttons go into the goods bar, are locked on approval, and never act as dialog
    // default buttons.
    for (QPushButton *b : {m_quickNew, m_everyGoods}) {
        b->setAutoDefault(false);
        goodsBarLayout()->addWidget(b);
        addApprovalLocked(b);
    }
    usePriceFormat({QStringLiteral("ZQDJ"), QStringLiteral("DJ")});
    useGridLayout(QStringLiteral("RKD"));
    // F12 calls approve() only while the approve button is enabled.
    addFormKey({QKeySequence(Qt::Key_F12)}, [this] { approve(); }, [this] { return approveButton()->isEnabled(); });
    connect(m_quickNew, &QPushButton::clicked, this, &Trkd::addNewGoods);
    connect(m_everyGoods, &QPushButton::clicked, this, &Trkd::addEveryGoods);
    showRecord();
}

void Trkd::addNewGoods()
{
    // The quick new-goods dialog runs modally. Only on Accepted is the code it added entered as if
    // typed, placing that goods on a line.
    TNEWBM_SP *window = TNEWBM_SP::instance(record().dm());
    if (window->exec() == QDialog::Accepted)
        enterHandedOverCode(window->addedCode());
}

void Trkd::addEveryGoods()
{
    // The wait cursor covers only the synchronous addEveryGoods call.
    setCursor(Qt::WaitCursor);
    document().addEveryGoods();
    unsetCursor();
}

void Trkd::chooseGoodsForLine()
{
    // Nothing happens while XZSP is null; the "trkd" tag matches the goodsTag passed to the base
    // constructor.
    if (XZSP)
        XZSP->choose(QStringLiteral("trkd"));
}

void Trkd::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    // The matches are ignored; xspx receives only the typed text under the "trkd" tag.
    if (xspx)
        xspx->showFor(QStringLiteral("trkd"), text);
}

void Trkd::emptyQuickEntry()
{
    // An empty box searches every goods.
    runEntry(QString(), true);
}

// ------------------------------------------------------------------ Tthd

Tthd::Tthd(TDM_CS &dm, QWidget *parent)
    : TPurchaseForm(dm, PurchaseDocument::Kind::Return, QStringLiteral("Tthd"), QStringLiteral("tthd"), parent)
    , m_emptyLine(new QPushButton(QStringLiteral("Button1"), this))
{
    m_emptyLine->setAutoDefault(false);
    // Button1 sits in header row 0, column 8, after the maker box.
    headerLayout()->addWidget(m_emptyLine, 0, 8);
    addApprovalLocked(m_emptyLine);
    connect(m_emptyLine, &QPushButton::clicked, this, [this] {
        // An empty line is only inserted while a record is open.
        if (record().isOpen())
            insertLineAtCurrent();
    });
    showRecord();
}

void Tthd::chooseGoodsForLine()
{
    // Returns use the XZSP_XS chooser with the "tthd" tag rather than the receipt's XZSP.
    if (XZSP_XS)
        XZSP_XS->choose(QStringLiteral("tthd"));
}

void Tthd::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    if (xspxxs)
        xspxxs->showFor(QStringLiteral("tthd"), text);
}

void Tthd::emptyQuickEntry()
{
    // As in Trkd, an empty entry runs a search with an empty string.
    runEntry(QString(), true);
}
