/*
 * Customer header of a sales document form: date, customer code with a chooser button, name, price
 * level and a read-only maker box. Edits in the boxes go to the document's header fields, and
 * showCustomerBoxes writes the header back into the boxes with their signals blocked. Enter in the
 * code or name box jumps to the quick entry box; leaving the code box runs a queued customer
 * lookup that handles no match, one match, or several matches through a pick. The form registers
 * itself as the target for customer and goods-line choosers under the given tags.
 */
#include "ui/documents/customerdocumentform.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/schema.h"
#include "core/ui/datagrid.h"
#include "core/ui/wholetextentry.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
// Grid columns that stay read-only unless the user holds the price-change right.
const QStringList PriceColumns{QStringLiteral("ZQDJ"), QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("JE")};

} // namespace

CustomerDocumentForm::CustomerDocumentForm(SalesDocument *document, const QVector<GridColumn> &columns,
                                           const QString &customerTag, const QString &goodsTag,
                                           bool drawerForAdministratorOnly, TDM_CS &dm, QWidget *parent)
    : GoodsDocumentForm(document, columns, parent)
    , m_dm(dm)
    , m_date(new DateBox(this))
    , m_code(new QLineEdit(this))
    , m_customerButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_level(new QComboBox(this))
    , m_maker(new QLineEdit(this))
    , m_document(document)
    , m_drawerForAdministratorOnly(drawerForAdministratorOnly)
{
    addStandardToolButtons();

    numberLabel()->setText(QStringLiteral("单    号："));
    // The box is as wide as sixteen zeros plus 16 pixels of margin.
    numberBox()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_code->setObjectName(QStringLiteral("KHBM"));
    m_code->setMaxLength(50);
    m_code->setFixedWidth(110);
    m_customerButton->setFixedWidth(28);
    m_customerButton->setAutoDefault(false);
    // Clicking it leaves the code box where it is: its lookup must not run under the chooser.
    m_customerButton->setFocusPolicy(Qt::NoFocus);
    m_name->setObjectName(QStringLiteral("KHMC"));
    m_name->setAccessibleName(QStringLiteral("客户名称"));
    m_name->setMaxLength(50);
    // The combo index is the price level itself: index 3 means level 3, both in activated and in
    // priceLevelChanged.
    m_level->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                       QStringLiteral("4"), QStringLiteral("5")});
    m_level->setObjectName(QStringLiteral("JG"));
    m_level->setAccessibleName(QStringLiteral("适用价格"));
    m_maker->setReadOnly(true);
    m_maker->setFocusPolicy(Qt::NoFocus);

    // Boxes into the document.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_document->setHeader(QStringLiteral("RQ"), d); });
    // textEdited fires only for typing, so setText from showText or setCustomerCode does not write
    // the header a second time.
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_document->setHeader(QStringLiteral("KHBM"), t); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_document->setHeader(QStringLiteral("KHMC"), t); });
    connect(m_level, &QComboBox::activated, this, [this](int level) { m_document->setPriceLevel(level); });
    connect(m_customerButton, &QPushButton::clicked, this, &CustomerDocumentForm::chooseCustomer);
    connect(m_document, &SalesDocument::priceLevelChanged, this, [this](int level) {
        // The combo's own signals stay quiet while a level that came from the document is shown.
        const QSignalBlocker block(m_level);
        m_level->setCurrentIndex(level);
    });

    // add returns the tag actually used, and that tag is kept for later calls.
    m_customerTag = ChooserTargets::customers().add(customerTag, this);
    m_goodsTag = ChooserTargets::goodsLines().add(goodsTag, this);
}

QHBoxLayout *CustomerDocumentForm::customerRow()
{
    auto *customer = new QHBoxLayout;
    customer->setSpacing(2);
    customer->addWidget(m_code);
    customer->addWidget(m_customerButton);
    customer->addWidget(m_name, 1);
    customer->addWidget(m_level);
    return customer;
}

void CustomerDocumentForm::showText(QLineEdit *box, const QString &text)
{
    // setText resets the cursor and the undo history, so it runs only when the text really
    // differs.
    if (box->text() != text)
        box->setText(text);
}

QLabel *CustomerDocumentForm::hintLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}

void CustomerDocumentForm::bindPointsBox(QLineEdit *box)
{
    // The validator allows 0 to 1e9 with up to 6 decimals.
    box->setValidator(new QDoubleValidator(0, 1e9, 6, box));
    WholeTextEntry::install(box);
    connect(box, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        // Empty or unparsable text stores a null JF; "12.5" is parsed and quantized before it is
        // stored.
        m_document->setHeader(QStringLiteral("JF"), ok ? QVariant(Decimal::quantize(v)) : QVariant());
    });
}

void CustomerDocumentForm::showPoints(QLineEdit *box) const
{
    const QVariant points = m_document->header(QStringLiteral("JF"));
    // A null or empty JF shows as an empty box, not as "0".
    showText(box, points.isNull() || points.toString().isEmpty() ? QString() : Decimal::toText(Database::toNumber(points)));
}

void CustomerDocumentForm::addKeyHints(const QStringList &texts)
{
    auto *keys = new QHBoxLayout;
    for (const QString &text : texts)
        keys->addWidget(hintLabel(text, this));
    keys->addStretch();
    // The form's layout must be a QVBoxLayout; the row of hints is appended below everything else.
    static_cast<QVBoxLayout *>(layout())->addLayout(keys);
}

void CustomerDocumentForm::showCustomerBoxes()
{
    const SalesDocument &d = *m_document;
    // dateChanged also fires for setDate, so the blocker keeps showing a date from writing RQ back
    // into the document.
    const QSignalBlocker b1(m_date), b2(m_level);
    m_date->showDate(d.header(QStringLiteral("RQ")));
    showText(m_code, d.header(QStringLiteral("KHBM")).toString());
    showText(m_name, d.header(QStringLiteral("KHMC")).toString());
    m_level->setCurrentIndex(d.priceLevel());
    showText(m_maker, d.header(QStringLiteral("ZDR")).toString());
}

bool CustomerDocumentForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_code || watched == m_name)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *box = static_cast<QLineEdit *>(watched);
        // Keypad Enter counts as Enter: the keypad modifier is masked out, and any other modifier
        // lets the key through.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !box->text().isEmpty()
            && quickEntryBox()->isEnabled()) {
            // A code or card typed and Enter, or the walk-in's name: the next scan goes to the
            // goods, never into the price level, where its digits would choose a level. The
            // code is looked up on leaving its box; the walk-in's name box or an unknown code
            // take the focus back from there.
            quickEntryBox()->setFocus(Qt::TabFocusReason);
            // The key is consumed, so the box never sees this Enter.
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && watched == m_code) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving the box for another control of the window, not for a dialog or a menu.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_code->text().isEmpty()
            && m_code->isEnabled())
            QMetaObject::invokeMethod(this, [this] {
                if (!QApplication::activeModalWidget())
                    lookupCustomer(false);
            }, Qt::QueuedConnection);
    }
    return GoodsDocumentForm::eventFilter(watched, event);
}

void CustomerDocumentForm::focusRefusedBox()
{
    // Closed or approved documents keep the focus where it is.
    if (!m_document->isOpen() || m_document->isApproved())
        return;
    // Priority: missing code, then missing name (the code box if the name box can't be edited),
    // then no lines; with all three filled the box stays null.
    QLineEdit *box = nullptr;
    if (m_document->header(QStringLiteral("KHBM")).toString().isEmpty())
        box = m_code;
    else if (m_document->header(QStringLiteral("KHMC")).toString().isEmpty())
        box = m_name->isEnabled() && !m_name->isReadOnly() ? m_name : m_code;
    else if (m_document->lines().isEmpty())
        box = quickEntryBox();
    WholeTextEntry::takeFocus(box);
}

void CustomerDocumentForm::applyPriceRight()
{
    bool prices = false;
    try {
        prices = Rights::granted(m_dm, Rights::ChangePrice, Rights::Copy::Now);
    } catch (const DbError &e) {
        // Shown as the window opens: the prices stay locked, and the next action that needs the
        // database says why it cannot go on.
        qWarning().noquote() << "price right not read:" << e.text();
    }
    // Both flags follow the right, so without it every price column is locked.
    for (const QString &field : PriceColumns)
        grid()->setColumnReadOnly(grid()->columnIndex(field), !prices, !prices);
}

void CustomerDocumentForm::openDrawer()
{
    if (m_drawerForAdministratorOnly && m_dm.CurrentUserCode != Schema::AdministratorCode) {
        Messages::information(QStringLiteral("本功能仅管理员可用！"), Caption);
        return;
    }
    // Settings are reloaded before each opening, so the drawer uses the current settings.
    m_dm.loadDrawerSettings();
    m_dm.OpenCashDrawer();
}

void CustomerDocumentForm::lookupCustomer(bool exact)
{
    if (!m_document->isOpen() || m_document->isApproved())
        return;
    const QString code = m_code->text();
    QVector<QSqlRecord> rows;
    try {
        // A failed read counts as no match and takes the "not found" path below.
        rows = m_document->findCustomers(code, exact);
    } catch (const DbError &) {
        rows.clear();
    }
    if (rows.isEmpty()) {
        Messages::information(QStringLiteral("您所输入的编码不存在！"), Caption);
        // On no match the code and name are both cleared in the document and shown, and the focus
        // returns to the code box for a new entry.
        m_document->setHeader(QStringLiteral("KHBM"), QString());
        m_document->setHeader(QStringLiteral("KHMC"), QString());
        showLookedUpCustomer();
        m_code->setFocus();
        return;
    }
    if (rows.size() > 1) {
        QString picked;
        // Several matches: a cancelled pick leaves the header as it was; a picked code is searched
        // again with exact matching, and a failed or empty second search also changes nothing.
        if (!pickOneCustomer(code, picked))
            return;
        try {
            rows = m_document->findCustomers(picked, true);
        } catch (const DbError &) {
            return;
        }
        if (rows.isEmpty())
            return;
    }
    m_document->takeCustomer(rows.first());
    showLookedUpCustomer();
    // For the walk-in code the focus moves to the name box so the customer's name can be typed.
    if (m_document->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode)
        m_name->setFocus();
}

void CustomerDocumentForm::setCustomerCode(const QString &code)
{
    // setText does not emit textEdited, so the header is written explicitly.
    m_code->setText(code);
    m_document->setHeader(QStringLiteral("KHBM"), code);
}

void CustomerDocumentForm::setCustomerName(const QString &name)
{
    // As with the code, the box and the KHMC header are set together.
    m_name->setText(name);
    m_document->setHeader(QStringLiteral("KHMC"), name);
}
