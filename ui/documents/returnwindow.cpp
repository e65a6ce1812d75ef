#include "ui/documents/returnwindow.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/textutil.h"
#include "core/ui/datagrid.h"
#include "core/ui/wholetextentry.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txzsp.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
constexpr int RemarkLength = 50;

QString moneyText(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty() ? QString()
                                                                  : Decimal::toFixed(Database::toNumber(value), 2);
}

} // namespace

ReturnWindow::ReturnWindow(SalesReturn *salesReturn, const QVector<GridColumn> &columns, ReturnWindowPolicy policy,
                           TDM_CS &dm, QWidget *parent)
    : CustomerDocumentForm(salesReturn, columns, policy.customerTag, policy.goodsTag, policy.drawerForAdministratorOnly,
                           dm, parent)
    , m_policy(std::move(policy))
    , m_return(salesReturn)
    , m_remark(new QPlainTextEdit(this))
    , m_refund(new QLineEdit(this))
    , m_amountDue(new QLineEdit(this))
    , m_debt(new QLineEdit(this))
    , m_points(new QLineEdit(this))
{
    numberBox()->setMaxLength(16);
    m_maker->setFixedWidth(140);
    m_remark->setFixedHeight(m_code->sizeHint().height() * 2);

    m_refund->setObjectName(QStringLiteral("SF"));
    // Filled with the amount due on entry, selected so that the refund typed replaces it.
    WholeTextEntry::install(m_refund);
    for (QLineEdit *box : {m_refund, m_amountDue, m_debt, m_points}) {
        box->setAlignment(Qt::AlignRight);
        // Narrower on a small screen rather than over the captions beside them.
        box->setMaximumWidth(100);
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 8);
    }
    for (QLineEdit *box : {m_amountDue, m_debt}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    bindPointsBox(m_points);

    // Boxes into the document.
    connect(m_refund, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.trimmed().isEmpty()) {
            m_return->setRefund(QVariant());
        } else {
            double value = 0;
            // Half typed ("-") waits for the rest; leaving the box judges it.
            if (!TextUtil::ParseTypedMoney(t, &value))
                return;
            m_return->setRefund(value);
        }
        showText(m_debt, moneyText(m_return->header(QStringLiteral("QK"))));
    });
    connect(m_refund, &QLineEdit::editingFinished, this, [this] {
        const QString t = m_refund->text();
        double value = 0;
        QString error;
        if (t.trimmed().isEmpty() || TextUtil::ParseTypedMoney(t, &value, &error)) {
            // A fraction of a cent typed shows as the cents kept.
            showText(m_refund, TextUtil::KeptMoneyText(t));
            return;
        }
        // A refund that is not an amount changes nothing: the box shows the stored one again,
        // selected for the refund typed next.
        showText(m_refund, moneyText(m_return->header(QStringLiteral("SF"))));
        Messages::information(error, Caption);
        // Once the focus change that finished the editing is over.
        QMetaObject::invokeMethod(this, [this] { WholeTextEntry::takeFocus(m_refund); }, Qt::QueuedConnection);
    });
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { m_return->setHeader(QStringLiteral("BZ"), t); });
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseGoods();
    });
    connect(m_return, &DocumentRecord::totalsChanged, this, [this] { showHeader(); });
}

void ReturnWindow::addFooterBoxes()
{
    QHBoxLayout *f = footerLayout();
    int at = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{
             new QLabel(QStringLiteral("实付："), this), m_refund, new QLabel(QStringLiteral("应收："), this), m_amountDue,
             new QLabel(QStringLiteral("未结："), this), m_debt, new QLabel(QStringLiteral("本单积分:"), this), m_points})
        f->insertWidget(at++, w);
}

void ReturnWindow::finishReturnWindow(const QStringList &keyHints)
{
    addKeyHints(keyHints);

    // An approved return's lines cannot move: the navigator goes with the grid.
    useGridNavigator(NavigatorLock::Whole);
    useNewKey();
    usePartnerChooserKey(m_customerButton);
    addFormKey({QKeySequence(Qt::Key_F6)}, [this] { openDrawer(); });
    useEntryFocusAfterNew();
    for (QWidget *w : std::initializer_list<QWidget *>{m_refund, m_code, m_customerButton, m_points})
        addApprovalLocked(w);
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_code, m_name, m_level, m_points, m_refund, m_remark})
        watchKeys(w);
    m_code->installEventFilter(this);
    m_refund->installEventFilter(this);
}

bool ReturnWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_refund && m_refund->isEnabled() && m_return->isOpen()) {
        m_return->beginRefund();
        showText(m_refund, moneyText(m_return->header(QStringLiteral("SF"))));
        showHeader();
    }
    return CustomerDocumentForm::eventFilter(watched, event);
}

void ReturnWindow::showHeader()
{
    const SalesReturn &d = *m_return;
    showCustomerBoxes();
    {
        const QSignalBlocker block(m_remark);
        const QString remark = d.header(QStringLiteral("BZ")).toString();
        if (m_remark->toPlainText() != remark)
            m_remark->setPlainText(remark);
    }
    // The refund box keeps what is being typed into it.
    if (!m_refund->hasFocus())
        showText(m_refund, moneyText(d.header(QStringLiteral("SF"))));
    showText(m_amountDue, moneyText(d.header(QStringLiteral("ZJE"))));
    showText(m_debt, moneyText(d.header(QStringLiteral("QK"))));
    showPoints(m_points);
}

void ReturnWindow::showApprovalState(bool approved)
{
    GoodsDocumentForm::showApprovalState(approved);
    // Only the walk-in buyer's name is typed; another customer's comes from the lookup.
    const bool walkIn = m_return->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode;
    m_name->setReadOnly(!(walkIn && m_return->isOpen() && !approved));
}

void ReturnWindow::afterApprovalSteps(bool approved)
{
    if (approved && m_policy.newAfterApprovalSetting && Settings::isOn(Settings::NewDocumentAfterApproval))
        newDocument();
}

void ReturnWindow::printDocument()
{
    if (!m_return->isOpen())
        return;
    if (m_return->header(QStringLiteral("KHMC")).toString().isEmpty()
        || m_return->header(QStringLiteral("KHBM")).toString().isEmpty()) {
        Messages::information(QStringLiteral("请输入客户编码和姓名!"), Caption);
        focusRefusedBox();
        return;
    }
    if (m_return->lines().isEmpty()) {
        Messages::information(QStringLiteral("请先选择商品！"), Caption);
        focusRefusedBox();
        return;
    }
    // A paper for a return that is not stored would show what the books do not.
    GoodsDocumentForm::printDocument();
}

bool ReturnWindow::pickOneCustomer(const QString &typed, QString &picked)
{
    // The typed text stays in the code box while the chooser searches it.
    m_customerPicked = false;
    if (!showCustomerChooser(typed))
        return false;
    if (!m_customerPicked) {
        // No pick: no customer, rather than a text that names several.
        m_return->setHeader(QStringLiteral("KHBM"), QString());
        m_code->clear();
        return false;
    }
    picked = m_return->header(QStringLiteral("KHBM")).toString();
    return true;
}

void ReturnWindow::chooseCustomer()
{
    if (!m_return->isOpen() || m_return->isApproved())
        return;
    m_customerPicked = false;
    // No pick: the customer stays.
    if (showCustomerChooser(QString()) && m_customerPicked)
        lookupCustomer(true);
}

void ReturnWindow::setCustomerCode(const QString &code)
{
    m_customerPicked = true;
    CustomerDocumentForm::setCustomerCode(code);
}

void ReturnWindow::chooseGoods()
{
    if (XZSP && m_return->isOpen() && !m_return->isApproved())
        XZSP->choose(m_policy.goodsTag);
}

void ReturnWindow::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    if (xspx)
        xspx->showFor(m_policy.goodsTag, text);
}

// An empty entry lists every goods in the quick chooser.
void ReturnWindow::emptyQuickEntry()
{
    if (m_return->isOpen() && !m_return->isApproved())
        showQuickChooser(QString(), {});
}
