/*
 * Customer receipt and supplier payment windows sharing one form over SettlementDocument.
 * TSettlementForm hides the goods entry, builds a partner header like the purchase form, and looks
 * up the partner code when the code box loses focus. The grid lines are the partner's documents,
 * and only 本次收款 / 本次付款 and 备注 are editable. Tskd adds the customer's stored-value balance, the
 * deduction amount and a check box that switches deduction on or off. Tfkd only wires the supplier
 * chooser. Printing first asks the subclass's printProblem, then saves and prints.
 */
#include "backoffice/documents/tskd.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzkh.h"
#include "ui/documents/gridnavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int RemarkLength = 100;
const QString Caption = QStringLiteral("提示");
// Two-decimal display format shared by the amount columns.
const QString Amount = QStringLiteral("#0.00");

// Every column except BCSK and BZ is read-only, and ID is hidden. BCSK's title follows the side:
// 本次收款 for a customer, 本次付款 for a supplier.
QVector<GridColumn> columnsOf(SettlementDocument::Side side)
{
    using C = GridColumn;
    const bool receipt = side == SettlementDocument::Side::Customer;
    return {
        C::text(QStringLiteral("ID"), QStringLiteral("单号")).hidden(),
        C::text(QStringLiteral("DJLX"), QStringLiteral("单据类型"), 90).footerLabel(QStringLiteral("合计：")).readOnlyColumn(),
        C::text(QStringLiteral("DJ_ID"), QStringLiteral("单号"), 130).readOnlyColumn(),
        C::text(QStringLiteral("RQ"), QStringLiteral("日期"), 90).readOnlyColumn(),
        C::text(QStringLiteral("JBR"), QStringLiteral("经办人"), 70).readOnlyColumn(),
        C::text(QStringLiteral("ZDR"), QStringLiteral("制单人"), 70).readOnlyColumn(),
        C::text(QStringLiteral("ZSL"), QStringLiteral("总数量"), 70).readOnlyColumn(),
        C::text(QStringLiteral("ZJE"), QStringLiteral("总金额"), 80).format(Amount).sum().readOnlyColumn(),
        C::text(QStringLiteral("SS"), QStringLiteral("实收"), 80).format(Amount).sum().readOnlyColumn(),
        C::text(QStringLiteral("QK"), QStringLiteral("欠款"), 80).format(Amount).sum().readOnlyColumn(),
        C::text(QStringLiteral("BCSK"), receipt ? QStringLiteral("本次收款") : QStringLiteral("本次付款"), 90)
            .format(Amount)
            .sum()
            .boldText(),
        C::text(QStringLiteral("BZ"), QStringLiteral("备注"), 140),
    };
}

QString amountText(const QVariant &value)
{
    // Unlike the purchase form's version, an empty-string value also shows as a blank box.
    return value.isNull() || value.toString().isEmpty() ? QString() : Decimal::toFixed(Database::toNumber(value), 2);
}

// Footer and header amounts here are display-only: read-only, right-aligned, 110 wide, and named
// after their header field.
QLineEdit *amountBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(110);
    return box;
}

} // namespace

TSettlementForm::TSettlementForm(TDM_CS &dm, SettlementDocument::Side side, QWidget *parent)
    : GoodsDocumentForm(new SettlementDocument(dm, side), columnsOf(side), parent)
    , m_document(static_cast<SettlementDocument *>(&record()))
    , m_date(new DateBox(this))
    , m_maker(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_code(new QLineEdit(this))
    , m_partnerButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_paid(amountBox(this, QStringLiteral("SS")))
{
    const bool receipt = side == SettlementDocument::Side::Customer;
    setObjectName(receipt ? QStringLiteral("skd") : QStringLiteral("fkd"));
    // As every goods document: the main window's work area, whatever the screen.
    fillMdiArea();
    addStandardToolButtons();

    // No goods here: the lines are the partner's documents.
    quickEntryLabel()->hide();
    quickEntryBox()->hide();
    chooseGoodsButton()->hide();

    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_maker->setReadOnly(true);
    m_maker->setObjectName(QStringLiteral("ZDR"));
    m_remark->setObjectName(QStringLiteral("BZ"));
    m_remark->setFixedHeight(m_code->sizeHint().height() * 2);
    // The code and name boxes are named after the document's partner fields, which differ by side.
    m_code->setObjectName(m_document->partnerCodeField());
    m_code->setMaxLength(50);
    m_partnerButton->setFixedWidth(28);
    m_partnerButton->setAutoDefault(false);
    m_name->setObjectName(m_document->partnerNameField());
    m_name->setAccessibleName(receipt ? QStringLiteral("客户名称") : QStringLiteral("供货商名称"));
    m_name->setReadOnly(true);

    QGridLayout *h = headerLayout();
    numberLabel()->setText(QStringLiteral("单    号："));
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 4);
    h->addWidget(useHandlerBox(), 0, 5);
    h->addWidget(new QLabel(QStringLiteral("制单人："), this), 0, 6);
    h->addWidget(m_maker, 0, 7);
    h->addWidget(new QLabel(receipt ? QStringLiteral("客    户：") : QStringLiteral("供货商："), this), 1, 0);
    auto *partner = new QHBoxLayout;
    partner->setSpacing(2);
    partner->addWidget(m_code, 1);
    partner->addWidget(m_partnerButton);
    partner->addWidget(m_name, 2);
    h->addLayout(partner, 1, 1, 1, 3);
    h->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 4, Qt::AlignTop);
    h->addWidget(m_remark, 1, 5, 1, 3);
    h->setColumnStretch(1, 1);
    h->setColumnStretch(3, 1);
    h->setColumnStretch(7, 1);

    // The paid amount takes footer positions 0 to 2. Tskd later inserts at 3 to 5, so the
    // deduction follows it.
    footerLayout()->insertWidget(0, new QLabel(receipt ? QStringLiteral("实收：") : QStringLiteral("实付："), this));
    footerLayout()->insertWidget(1, m_paid);
    footerLayout()->insertSpacing(2, 12);

    // QK and BCSK are drawn in red in the grid.
    for (const char *field : {"QK", "BCSK"})
        grid()->setTextColor(QLatin1String(field), Qt::red);

    useGridNavigator(NavigatorLock::InsertAndDelete);
    // Only the code box and the chooser button are locked on approval; the paid box is already
    // read-only.
    for (QWidget *w : {static_cast<QWidget *>(m_code), static_cast<QWidget *>(m_partnerButton)})
        addApprovalLocked(w);
    for (QWidget *w : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_code),
                       static_cast<QWidget *>(m_partnerButton), static_cast<QWidget *>(m_paid)})
        watchKeys(w);

    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { record().setHeader(QStringLiteral("RQ"), d); });
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { record().setHeader(QStringLiteral("BZ"), t); });
    // Typing a code clears the stored name at once; lookupPartner fills it again when the box is
    // left.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &code) {
        // The name shown belongs to the code before; leaving the box looks the new one up.
        m_document->setPartnerCode(code);
        m_document->setHeader(m_document->partnerNameField(), QString());
    });
    connect(m_partnerButton, &QPushButton::clicked, this, [this] { choosePartner(); });
    connect(m_document, &DocumentRecord::headerChanged, this, [this] { showHeader(); });
    // When the lines change and no row is current, the first line becomes current, provided any
    // exist.
    connect(&m_document->lines(), &DocumentLines::linesChanged, this, [this] {
        if (grid()->currentSourceRow() < 0 && !m_document->lines().isEmpty())
            setCurrentLine(0);
    });
}

void TSettlementForm::showHeader()
{
    const DocumentRecord &d = record();
    const QSignalBlocker b1(m_date), b2(m_remark), b3(m_code);
    m_date->showDate(d.header(QStringLiteral("RQ")));
    m_maker->setText(d.header(QStringLiteral("ZDR")).toString());
    const QString remark = d.header(QStringLiteral("BZ")).toString();
    if (m_remark->toPlainText() != remark)
        m_remark->setPlainText(remark);
    // As in the purchase form, the code box is only rewritten when the document's code differs
    // from what it already shows.
    const QString code = d.header(m_document->partnerCodeField()).toString();
    if (m_code->text() != code)
        m_code->setText(code);
    m_name->setText(d.header(m_document->partnerNameField()).toString());
    m_paid->setText(amountText(d.header(QStringLiteral("SS"))));
}

bool TSettlementForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code && event->type() == QEvent::FocusOut)
        leaveCode();
    return GoodsDocumentForm::eventFilter(watched, event);
}

void TSettlementForm::leaveCode()
{
    const QString code = m_code->text();
    // Same guards as the purchase form: no lookup for an empty code, a closed or approved record,
    // or one already running. A failed lookup returns the focus to the code box after the current
    // focus change.
    if (m_lookingUp || code.isEmpty() || !record().isOpen() || record().isApproved())
        return;
    m_lookingUp = true;
    const bool found = m_document->lookupPartner(code);
    m_lookingUp = false;
    if (!found)
        QTimer::singleShot(0, m_code, qOverload<>(&QWidget::setFocus));
}

void TSettlementForm::newDocument()
{
    GoodsDocumentForm::newDocument();
    // Focus moves to the code box only if the base newDocument left a record open.
    if (record().isOpen())
        m_code->setFocus();
}

void TSettlementForm::printDocument()
{
    // The subclass check runs before any save; a problem is shown and nothing is saved or printed.
    const QString problem = printProblem();
    if (!problem.isEmpty()) {
        Messages::information(problem, Caption);
        return;
    }
    // The save shows its own failure; the shown document prints all the same.
    record().save();
    printRecord(false);
}

// ------------------------------------------------------------------ Tskd

Tskd::Tskd(TDM_CS &dm, QWidget *parent)
    : TSettlementForm(dm, SettlementDocument::Side::Customer, parent)
    , m_balance(amountBox(this, QStringLiteral("YCK")))
    , m_storedValue(amountBox(this, QStringLiteral("CS")))
    , m_useStoredValue(new QCheckBox(QStringLiteral("使用预存款抵扣欠款"), this))
{
    QGridLayout *h = headerLayout();
    // The stored-value balance sits in header row 0, columns 8 and 9, after the maker box.
    h->addWidget(new QLabel(QStringLiteral("预存款："), this), 0, 8);
    h->addWidget(m_balance, 0, 9);
    footerLayout()->insertWidget(3, new QLabel(QStringLiteral("预存抵扣："), this));
    footerLayout()->insertWidget(4, m_storedValue);
    footerLayout()->insertSpacing(5, 12);
    goodsBarLayout()->addWidget(m_useStoredValue);
    goodsBarLayout()->addStretch(1);
    watchKeys(m_useStoredValue);

    connect(m_useStoredValue, &QCheckBox::clicked, this, [this](bool checked) {
        // A BCSK cell still being edited is committed first, so the document decides with the
        // current amounts.
        grid()->commitEdit();
        // If the document refuses, the box is reset to usesStoredValue() with its signals blocked,
        // so the reset does not re-enter this handler.
        if (!document().setUseStoredValue(checked)) {
            const QSignalBlocker block(m_useStoredValue);
            m_useStoredValue->setChecked(document().usesStoredValue());
        }
    });
    // Changes the document makes on its own are mirrored into the check box, again without firing
    // clicked.
    connect(&document(), &SettlementDocument::storedValueUseChanged, this, [this](bool use) {
        const QSignalBlocker block(m_useStoredValue);
        m_useStoredValue->setChecked(use);
    });
    connect(&document(), &SettlementDocument::balanceChanged, this,
            [this](double balance) { m_balance->setText(Decimal::toFixed(balance, 2)); });
    // Registered under "TSKD", the same tag choosePartner passes to xzkh.
    m_target = ChooserTargets::customers().add(QStringLiteral("TSKD"), this);
    showRecord();
}

void Tskd::showHeader()
{
    TSettlementForm::showHeader();
    m_storedValue->setText(amountText(record().header(QStringLiteral("CS"))));
}

void Tskd::showApprovalState(bool approved)
{
    TSettlementForm::showApprovalState(approved);
    // The check box is enabled only for an open record that is not approved.
    m_useStoredValue->setEnabled(record().isOpen() && !approved);
}

void Tskd::afterApprovalSteps(bool)
{
    // The balance is refreshed whether the record was approved or unapproved.
    document().refreshBalance();
}

QString Tskd::printProblem() const
{
    // The customer name is checked before the lines, so a missing name is the message shown first.
    if (record().header(QStringLiteral("KHMC")).toString().isEmpty())
        return QStringLiteral("请输入客户姓名!");
    return record().lines().isEmpty() ? QStringLiteral("请先选择单据！") : QString();
}

void Tskd::choosePartner()
{
    if (xzkh)
        xzkh->choose(QStringLiteral("TSKD"));
}

void Tskd::setCustomerCode(const QString &code)
{
    document().setPartnerCode(code);
}

void Tskd::setCustomerName(const QString &name)
{
    document().setPartnerName(name);
}

void Tskd::setCustomerBalance(double balance)
{
    // The balance the customer chooser passes is stored in the document, which signals
    // balanceChanged to update m_balance.
    document().setBalance(balance);
}

// ------------------------------------------------------------------ Tfkd

Tfkd::Tfkd(TDM_CS &dm, QWidget *parent)
    : TSettlementForm(dm, SettlementDocument::Side::Supplier, parent)
{
    // Tfkd adds nothing to the goods bar except stretch.
    goodsBarLayout()->addStretch(1);
    m_target = ChooserTargets::suppliers().add(QStringLiteral("TFKD"), this);
    showRecord();
}

QString Tfkd::printProblem() const
{
    // The supplier payment uses the document's full saveProblem as its print check.
    return document().saveProblem();
}

void Tfkd::choosePartner()
{
    // Nothing happens while xzghs is null; "TFKD" is the tag this window registered with the
    // suppliers.
    if (xzghs)
        xzghs->choose(QStringLiteral("TFKD"));
}

void Tfkd::setSupplierCode(const QString &code)
{
    document().setPartnerCode(code);
}

void Tfkd::setSupplierName(const QString &name)
{
    document().setPartnerName(name);
}
