#include "ui/documents/returnwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/textutil.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txzsp.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
const QStringList PriceColumns{QStringLiteral("ZQDJ"), QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("JE")};
constexpr int RemarkLength = 50;

void showText(QLineEdit *box, const QString &text)
{
    // Setting the same text again would move the cursor of a box being typed in.
    if (box->text() != text)
        box->setText(text);
}

QString moneyText(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty() ? QString()
                                                                  : Decimal::toFixed(Database::toNumber(value), 2);
}

} // namespace

ReturnWindow::ReturnWindow(SalesReturn *salesReturn, const QVector<GridColumn> &columns, ReturnWindowPolicy policy,
                           TDM_CS &dm, QWidget *parent)
    : GoodsDocumentForm(salesReturn, columns, parent)
    , m_policy(std::move(policy))
    , m_dm(dm)
    , m_return(salesReturn)
    , m_date(new QDateEdit(this))
    , m_code(new QLineEdit(this))
    , m_customerButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_level(new QComboBox(this))
    , m_maker(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_refund(new QLineEdit(this))
    , m_amountDue(new QLineEdit(this))
    , m_debt(new QLineEdit(this))
    , m_points(new QLineEdit(this))
{
    addToolButton(QStringLiteral("新增[&A]"), &DocumentForm::newDocument);
    addToolButton(QStringLiteral("保存[&S]"), &DocumentForm::saveDocument);
    addToolButton(QStringLiteral("删除[&D]"), &DocumentForm::deleteDocument);
    addToolButton(QStringLiteral("设计[&J]"), &DocumentForm::designDocument);
    addToolButton(QStringLiteral("打印[&P]"), &DocumentForm::printDocument);
    toolBar()->addAction(QStringLiteral("退出(&E)"), this, &DocumentForm::closeWindow);

    if (auto *label = qobject_cast<QLabel *>(headerLayout()->itemAtPosition(0, 0)->widget()))
        label->setText(QStringLiteral("单    号："));
    numberBox()->setMaxLength(16);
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
    m_level->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                       QStringLiteral("4"), QStringLiteral("5")});
    m_level->setObjectName(QStringLiteral("JG"));
    m_level->setAccessibleName(QStringLiteral("适用价格"));
    m_maker->setReadOnly(true);
    m_maker->setFocusPolicy(Qt::NoFocus);
    m_maker->setFixedWidth(140);
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(m_code->sizeHint().height() * 2);

    m_refund->setObjectName(QStringLiteral("SF"));
    for (QLineEdit *box : {m_refund, m_amountDue, m_debt, m_points}) {
        box->setAlignment(Qt::AlignRight);
        box->setFixedWidth(100);
    }
    for (QLineEdit *box : {m_amountDue, m_debt}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    m_points->setValidator(new QDoubleValidator(0, 1e9, 6, m_points));

    // Boxes into the document.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_return->setHeader(QStringLiteral("RQ"), d); });
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_return->setHeader(QStringLiteral("KHBM"), t); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_return->setHeader(QStringLiteral("KHMC"), t); });
    connect(m_level, &QComboBox::activated, this, [this](int level) { m_return->setPriceLevel(level); });
    connect(m_points, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        m_return->setHeader(QStringLiteral("JF"), ok ? QVariant(Decimal::quantize(v)) : QVariant());
    });
    connect(m_refund, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.trimmed().isEmpty()) {
            m_return->setRefund(QVariant());
        } else {
            double value = 0;
            // Half typed ("-") waits for the rest; leaving the box judges it.
            if (!TextUtil::ParseTypedNumber(t, TextUtil::NumberBox::Amount, &value))
                return;
            m_return->setRefund(value);
        }
        showText(m_debt, moneyText(m_return->header(QStringLiteral("QK"))));
    });
    connect(m_refund, &QLineEdit::editingFinished, this, [this] {
        const QString t = m_refund->text();
        double value = 0;
        QString error;
        if (t.trimmed().isEmpty() || TextUtil::ParseTypedNumber(t, TextUtil::NumberBox::Amount, &value, &error))
            return;
        // A refund that is not an amount changes nothing: the box shows the stored one again.
        showText(m_refund, moneyText(m_return->header(QStringLiteral("SF"))));
        Messages::information(error, Caption);
    });
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        QString t = m_remark->toPlainText();
        if (t.size() > RemarkLength) {
            t.truncate(RemarkLength);
            const QSignalBlocker block(m_remark);
            m_remark->setPlainText(t);
            m_remark->moveCursor(QTextCursor::End);
        }
        m_return->setHeader(QStringLiteral("BZ"), t);
    });
    connect(m_customerButton, &QPushButton::clicked, this, &ReturnWindow::chooseCustomer);
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseGoods();
    });
    connect(m_return, &SalesDocument::priceLevelChanged, this, [this](int level) {
        const QSignalBlocker block(m_level);
        m_level->setCurrentIndex(level);
    });
    connect(m_return, &DocumentRecord::totalsChanged, this, [this] { showHeader(); });

    m_customerTag = ChooserTargets::customers().add(m_policy.customerTag, this);
    m_goodsTag = ChooserTargets::goodsLines().add(m_policy.goodsTag, this);
}

QHBoxLayout *ReturnWindow::customerRow()
{
    auto *customer = new QHBoxLayout;
    customer->setSpacing(2);
    customer->addWidget(m_code);
    customer->addWidget(m_customerButton);
    customer->addWidget(m_name, 1);
    customer->addWidget(m_level);
    return customer;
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
    auto *keys = new QHBoxLayout;
    for (const QString &text : keyHints) {
        auto *l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("color: #000080;"));
        keys->addWidget(l);
    }
    keys->addStretch();
    static_cast<QVBoxLayout *>(layout())->addLayout(keys);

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

void ReturnWindow::applyPriceRight()
{
    const bool prices = Rights::granted(m_dm, Rights::ChangePrice, Rights::Copy::Now);
    for (const QString &field : PriceColumns)
        grid()->setColumnReadOnly(grid()->columnIndex(field), !prices, !prices);
}

void ReturnWindow::showHeader()
{
    const SalesReturn &d = *m_return;
    {
        const QSignalBlocker b1(m_date), b2(m_level), b3(m_remark);
        const QDate day = Database::toDate(d.header(QStringLiteral("RQ")));
        m_date->setDate(day.isValid() ? day : Clock::today());
        showText(m_code, d.header(QStringLiteral("KHBM")).toString());
        showText(m_name, d.header(QStringLiteral("KHMC")).toString());
        m_level->setCurrentIndex(d.priceLevel());
        showText(m_maker, d.header(QStringLiteral("ZDR")).toString());
        const QString remark = d.header(QStringLiteral("BZ")).toString();
        if (m_remark->toPlainText() != remark)
            m_remark->setPlainText(remark);
    }
    // The refund box keeps what is being typed into it.
    if (!m_refund->hasFocus())
        showText(m_refund, moneyText(d.header(QStringLiteral("SF"))));
    showText(m_amountDue, moneyText(d.header(QStringLiteral("ZJE"))));
    showText(m_debt, moneyText(d.header(QStringLiteral("QK"))));
    const QVariant points = d.header(QStringLiteral("JF"));
    showText(m_points, points.isNull() || points.toString().isEmpty() ? QString() : Decimal::toText(Database::toNumber(points)));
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
        return;
    }
    if (m_return->lines().isEmpty()) {
        Messages::information(QStringLiteral("请先选择商品！"), Caption);
        return;
    }
    // A paper for a return that is not stored would show what the books do not.
    GoodsDocumentForm::printDocument();
}

void ReturnWindow::openDrawer()
{
    if (m_policy.drawerForAdministratorOnly && m_dm.CurrentUserCode != Schema::AdministratorCode) {
        Messages::information(QStringLiteral("本功能仅管理员可用！"), Caption);
        return;
    }
    m_dm.loadDrawerSettings();
    m_dm.OpenCashDrawer();
}

void ReturnWindow::lookupCustomer(bool exact)
{
    if (!m_return->isOpen() || m_return->isApproved())
        return;
    const QString code = m_code->text();
    QVector<QSqlRecord> rows;
    try {
        rows = m_return->findCustomers(code, exact);
    } catch (const DbError &) {
        rows.clear();
    }
    if (rows.isEmpty()) {
        Messages::information(QStringLiteral("您所输入的编码不存在！"), Caption);
        m_return->setHeader(QStringLiteral("KHBM"), QString());
        m_return->setHeader(QStringLiteral("KHMC"), QString());
        showRecord();
        m_code->setFocus();
        return;
    }
    if (rows.size() > 1) {
        // The typed text stays in the code box while the chooser searches it.
        m_customerPicked = false;
        if (!showCustomerChooser(code))
            return;
        if (!m_customerPicked) {
            // No pick: no customer, rather than a text that names several.
            m_return->setHeader(QStringLiteral("KHBM"), QString());
            m_code->clear();
            return;
        }
        const QString picked = m_return->header(QStringLiteral("KHBM")).toString();
        try {
            rows = m_return->findCustomers(picked, true);
        } catch (const DbError &) {
            return;
        }
        if (rows.isEmpty())
            return;
    }
    m_return->takeCustomer(rows.first());
    showRecord();
    if (m_return->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode)
        m_name->setFocus();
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
    m_code->setText(code);
    m_return->setHeader(QStringLiteral("KHBM"), code);
}

void ReturnWindow::setCustomerName(const QString &name)
{
    m_name->setText(name);
    m_return->setHeader(QStringLiteral("KHMC"), name);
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
