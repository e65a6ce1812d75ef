/*
 * Edits one other-income or expense record held in an OtherMoneyDocument, which is built here and
 * handed to DocumentForm. User edits in the widgets go straight into the document's header fields
 * (RQ, XM, BZ, and the amount through setAmountText). showRecord copies the header back into the
 * widgets with their signals blocked, so the copy does not write back. The item can also be picked
 * in the shared Txz_xm chooser, which calls the form registered under this form's tag; the
 * destructor removes that registration. Focus leaving the item, remark or a filled amount box
 * marks the record modified, and printing saves before it previews.
 */
#include "backoffice/documents/tsrd.h"

#include "backoffice/documents/txz_xm.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "core/ui/wholetextentry.h"
#include "ui/printformats/tgg_dj.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Length limit handed to bindRemarkBox for the remark box.
constexpr int RemarkLength = 200;
}

// m_document is the object given to DocumentForm, cast back from record(); it is read only after
// the base has been built.
TOtherMoneyForm::TOtherMoneyForm(TDM_CS &dm, OtherMoneyDocument::Kind kind, QWidget *parent)
    : DocumentForm(new OtherMoneyDocument(dm, kind), parent)
    , m_dm(dm)
    , m_document(static_cast<OtherMoneyDocument *>(&record()))
    , m_date(new DateBox(this))
    , m_item(new QLineEdit(this))
    , m_itemButton(new QPushButton(QStringLiteral("..."), this))
    , m_amount(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
{
    resize(550, 325);
    setMdiPlacement(QSize(550, 325), false);
    addToolButton(QStringLiteral("新增[&A]"), &DocumentForm::newDocument);
    addToolButton(QStringLiteral("保存[&S]"), &DocumentForm::saveDocument);
    addToolButton(QStringLiteral("设计[&J]"), &DocumentForm::designDocument);
    addToolButton(QStringLiteral("打印[&P]"), &DocumentForm::printDocument);
    addToolButton(QStringLiteral("删除[&D]"), &DocumentForm::deleteDocument);
    addExitButton();

    numberBox()->setObjectName(QStringLiteral("Edit_ID"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_item->setMaxLength(50);
    m_itemButton->setFixedWidth(28);
    m_itemButton->setAutoDefault(false);
    m_amount->setMaxLength(20);
    WholeTextEntry::install(m_amount);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("单号："), this), 0, 0);
    grid->addWidget(numberBox(), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    grid->addWidget(m_date, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("项目："), this), 1, 0);
    auto *itemRow = new QHBoxLayout;
    itemRow->setSpacing(2);
    itemRow->addWidget(m_item, 1);
    itemRow->addWidget(m_itemButton);
    grid->addLayout(itemRow, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("金额："), this), 1, 2);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount, 1);
    amountRow->addWidget(new QLabel(QStringLiteral("元"), this));
    grid->addLayout(amountRow, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_remark, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolBar());
    layout->addLayout(grid);

    for (QWidget *w : {static_cast<QWidget *>(numberBox()), static_cast<QWidget *>(m_date),
                       static_cast<QWidget *>(m_item), static_cast<QWidget *>(m_itemButton),
                       static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_remark)})
        watchKeys(w);

    // Clearing the number box closes the record and blanks every field; typing a number does not
    // load anything here.
    connect(numberBox(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty()) {
            m_document->close();
            showRecord();
        }
    });
    // Date and item go straight into the header. textEdited fires only on user input, so the
    // setText calls in showRecord and in the chooser callback do not write back through these
    // connections.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_document->assignHeader(QStringLiteral("RQ"), d); });
    connect(m_item, &QLineEdit::textEdited, this, [this](const QString &t) { m_document->assignHeader(QStringLiteral("XM"), t); });
    // The typed text, not a parsed number, goes to the document. The editingFinished rewrite below
    // uses setText, so it does not reach setAmountText again.
    connect(m_amount, &QLineEdit::textEdited, m_document, &OtherMoneyDocument::setAmountText);
    // A fraction of a cent typed shows as the cents kept.
    connect(m_amount, &QLineEdit::editingFinished, this,
            [this] { m_amount->setText(TextUtil::KeptMoneyText(m_amount->text())); });
    // The remark is limited to RemarkLength and stored as header BZ.
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { m_document->assignHeader(QStringLiteral("BZ"), t); });
    connect(m_itemButton, &QPushButton::clicked, this, &TOtherMoneyForm::chooseItem);

    // Registers this form under its tag, creating the chooser on first use. setText does not emit
    // textEdited, so the callback also writes XM itself.
    Txz_xm::instance(m_dm)->setTarget(tag(), [this](const QString &name) {
        m_item->setText(name);
        m_document->assignHeader(QStringLiteral("XM"), name);
    });
    showRecord();
}

// Unregistering stops the chooser from calling a callback that captures this destroyed form.
TOtherMoneyForm::~TOtherMoneyForm()
{
    // Made on first use: a form closed late in the run must not make one.
    if (Txz_xm *chooser = Txz_xm::current())
        chooser->clearTarget(tag());
}

// Both income forms share "srd" and both expense forms share "zcd". A later registration under the
// same tag replaces an earlier one, and closing either form removes the tag.
QString TOtherMoneyForm::tag() const
{
    return m_document->moneyKind() == OtherMoneyDocument::Kind::Income ? QStringLiteral("srd") : QStringLiteral("zcd");
}

// An income form asks for kind "F" and an expense form for "T". The chooser lists SZ=1 rows for
// "T" and SZ=0 or null rows otherwise, and runs modally.
void TOtherMoneyForm::chooseItem()
{
    const bool income = m_document->moneyKind() == OtherMoneyDocument::Kind::Income;
    Txz_xm::instance(m_dm)->choose(income ? QStringLiteral("F") : QStringLiteral("T"), tag());
}

// Signals are blocked so that filling the widgets does not reassign RQ, XM or BZ or recolour
// through the edit handlers. A null JE shows as an empty amount box rather than zero.
void TOtherMoneyForm::showRecord()
{
    const OtherMoneyDocument &d = *m_document;
    const QSignalBlocker b1(m_date), b2(m_item), b3(m_amount), b4(m_remark);
    m_date->showDate(d.header(QStringLiteral("RQ")));
    m_item->setText(d.header(QStringLiteral("XM")).toString());
    const QVariant je = d.header(QStringLiteral("JE"));
    m_amount->setText(je.isNull() ? QString() : Decimal::toText(Database::toNumber(je)));
    m_remark->setPlainText(d.header(QStringLiteral("BZ")).toString());
    showAmountColour();
}

// The text turns red only when the box parses as a negative amount. For example, "-12.5" is red,
// while an empty box or "abc" fails to parse and takes the form's own text colour.
void TOtherMoneyForm::showAmountColour()
{
    QPalette p = m_amount->palette();
    double amount = 0;
    const bool negative = TextUtil::ParseTypedNumber(m_amount->text(), TextUtil::NumberBox::Amount, &amount)
                          && Decimal::compare(amount, 0) < 0;
    p.setColor(QPalette::Text, negative ? Qt::red : palette().color(QPalette::Text));
    m_amount->setPalette(p);
}

// Any focus-out from the item or remark counts as a change, even without an edit. An empty amount
// box does not count. Every event still reaches DocumentForm.
bool TOtherMoneyForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_item || watched == m_remark) {
            m_document->setModified(true);
        } else if (watched == m_amount && !m_amount->text().isEmpty()) {
            m_document->setModified(true);
            showAmountColour();
        }
    }
    return DocumentForm::eventFilter(watched, event);
}

// Income opens the print design for "SRD" and expense opens it for "ZCD".
void TOtherMoneyForm::designDocument()
{
    // The upper-case code selects the same row as the print's lower-case one.
    TGG_DJ::showForCode(m_dm.db(),
                        m_document->moneyKind() == OtherMoneyDocument::Kind::Income ? QStringLiteral("SRD")
                                                                                     : QStringLiteral("ZCD"),
                        this);
}

void TOtherMoneyForm::printDocument()
{
    // Printing goes on whatever the save says, and always previews.
    saveDocument();
    printRecord(true);
}

// An empty number box means no record is open, so the modified flag is cleared before DocumentForm
// handles the close.
void TOtherMoneyForm::closeEvent(QCloseEvent *event)
{
    if (numberBox()->text().isEmpty())
        m_document->setModified(false);
    DocumentForm::closeEvent(event);
}
