/*
 * Redeems a customer's points for goods on a GoodsDocumentForm over a RedemptionDocument. Header
 * boxes write into the record's header fields, and the record's headerChanged and totalsChanged
 * signals redraw the whole header through showHeader. Lines are added only by the goods-code
 * column's ellipsis, which opens the goods chooser; its picks come back through the goodsLines
 * target registered under TXZJFSP::Tag. The customer code is checked against BM_KH when its box
 * loses focus, and the customer chooser sets it through the CustomerChooserTarget callbacks.
 */
#include "backoffice/documents/tdxjfd.h"

#include "backoffice/documents/txzjfsp.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txzkh.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

// The remark is limited to 100 characters. CustomerTag is both the key for the chooser
// registration and the key passed to xzkh->choose.
constexpr int RemarkLength = 100;
const QString CustomerTag = QStringLiteral("TDXD");

// The JF (points) column is read-only and summed, together with SL. Both are number columns.
QVector<GridColumn> columns()
{
    using C = GridColumn;
    return {C::text(QStringLiteral("ID"), QStringLiteral("单号")).hidden(),
            C::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 100).footerLabel(QStringLiteral("合 计：")).ellipsis(),
            C::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 160).readOnlyColumn(),
            C::text(QStringLiteral("DW"), QStringLiteral("单位"), 60).readOnlyColumn(),
            C::text(QStringLiteral("SL"), QStringLiteral("数量"), 80).kindIs(ColumnKind::Number).sum(),
            C::text(QStringLiteral("JF"), QStringLiteral("积分"), 80).kindIs(ColumnKind::Number).readOnlyColumn().sum(),
            C::text(QStringLiteral("BZ"), QStringLiteral("备注"), 160)};
}

QString pointsText(const QVariant &value)
{
    // Only a null value shows as empty.
    return value.isNull() ? QString() : Decimal::toText(Database::toNumber(value));
}

} // namespace

// The static_cast below holds because the base was given a RedemptionDocument.
TDXJFD::TDXJFD(TDM_CS &dm, QWidget *parent)
    : GoodsDocumentForm(new RedemptionDocument(dm), columns(), parent)
    , m_document(static_cast<RedemptionDocument *>(&record()))
    , m_date(new DateBox(this))
    , m_code(new QLineEdit(this))
    , m_codeButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_points(new QLineEdit(this))
    , m_total(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("DXJFD"));
    resize(760, 480);
    addStandardToolButtons();

    // Lines come from the "..." of the goods code column, not from a quick entry.
    quickEntryBox()->hide();
    quickEntryLabel()->hide();
    chooseGoodsButton()->hide();

    numberBox()->setObjectName(QStringLiteral("Edit_id"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_code->setObjectName(QStringLiteral("KHBM"));
    m_code->setMaxLength(50);
    m_codeButton->setFixedWidth(28);
    m_codeButton->setAutoDefault(false);
    // The name and points boxes are read-only, and the total box is disabled; all three are filled
    // from the header or the chooser.
    m_name->setReadOnly(true);
    m_name->setAccessibleName(QStringLiteral("客户名称"));
    m_points->setReadOnly(true);
    m_total->setEnabled(false);
    // Two lines tall.
    m_remark->setFixedHeight(m_code->sizeHint().height() * 2);

    QGridLayout *h = headerLayout();
    // The number label is relabelled only if the base placed a QLabel at row 0, column 0.
    if (QLayoutItem *numberLabel = h->itemAtPosition(0, 0))
        if (auto *l = qobject_cast<QLabel *>(numberLabel->widget()))
            l->setText(QStringLiteral("单    号"));
    h->addWidget(new QLabel(QStringLiteral("日期"), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("经办人"), this), 0, 4);
    h->addWidget(useHandlerBox(), 0, 5);
    h->addWidget(new QLabel(QStringLiteral("客    户"), this), 1, 0);
    auto *member = new QHBoxLayout;
    member->setSpacing(2);
    member->addWidget(m_code, 1);
    member->addWidget(m_codeButton);
    member->addWidget(m_name, 2);
    h->addLayout(member, 1, 1, 1, 3);
    h->addWidget(new QLabel(QStringLiteral("可兑换积分："), this), 1, 4);
    h->addWidget(m_points, 1, 5);
    h->addWidget(new QLabel(QStringLiteral("备注"), this), 2, 0, Qt::AlignTop);
    h->addWidget(m_remark, 2, 1, 1, 5);
    h->setColumnStretch(1, 1);
    h->setColumnStretch(3, 1);
    h->setColumnStretch(5, 1);

    QHBoxLayout *footer = footerLayout();
    footer->insertWidget(0, new QLabel(QStringLiteral("总积分："), this));
    footer->insertWidget(1, m_total);

    useGridNavigator(NavigatorLock::InsertAndDelete);
    addApprovalLocked(m_code);
    addApprovalLocked(m_codeButton);
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_code, m_codeButton, m_remark})
        watchKeys(w);

    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { record().setHeader(QStringLiteral("RQ"), d); });
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { record().setHeader(QStringLiteral("BZ"), t); });
    // Typing a code clears the stored name, so the name of the previous code does not stay; the
    // lookup on focus-out fills in the new one.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &code) {
        record().setHeader(QStringLiteral("KHBM"), code);
        record().setHeader(QStringLiteral("KH"), QString());
    });
    connect(m_codeButton, &QPushButton::clicked, this, &TDXJFD::chooseMember);
    // The ellipsis on any row first makes that row current, so the chosen goods land on it.
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseGoods();
    });
    connect(m_document, &DocumentRecord::headerChanged, this, [this] { showHeader(); });
    connect(m_document, &DocumentRecord::totalsChanged, this, [this] { showHeader(); });

    m_customerTarget = ChooserTargets::customers().add(CustomerTag, this);
    m_goodsTarget = ChooserTargets::goodsLines().add(TXZJFSP::Tag, this);
    showRecord();
}

void TDXJFD::showHeader()
{
    const DocumentRecord &d = record();
    // The remark and code boxes are rewritten only when they differ from the header. Typing writes
    // the header, which triggers this redraw, and setText would otherwise move the cursor to the
    // end mid-edit.
    const QSignalBlocker b1(m_date), b2(m_remark), b3(m_code);
    m_date->showDate(d.header(QStringLiteral("RQ")));
    const QString remark = d.header(QStringLiteral("BZ")).toString();
    if (m_remark->toPlainText() != remark)
        m_remark->setPlainText(remark);
    const QString code = d.header(QStringLiteral("KHBM")).toString();
    if (m_code->text() != code)
        m_code->setText(code);
    m_name->setText(d.header(QStringLiteral("KH")).toString());
    // BCJF is the record's point total, shown in the footer.
    m_total->setText(pointsText(d.header(QStringLiteral("BCJF"))));
}

void TDXJFD::chooseMember()
{
    if (xzkh)
        xzkh->choose(CustomerTag);
}

void TDXJFD::chooseGoods()
{
    // The chooser opens only for an open, unapproved record.
    if (record().isOpen() && !record().isApproved())
        TXZJFSP::instance(record().dm())->choose();
}

void TDXJFD::setCustomerCode(const QString &code)
{
    // The box itself is updated by the headerChanged redraw.
    record().setHeader(QStringLiteral("KHBM"), code);
}

void TDXJFD::setCustomerName(const QString &name)
{
    record().setHeader(QStringLiteral("KH"), name);
}

void TDXJFD::setCustomerPoints(double points)
{
    // Only displayed, like the balance in the recharge form.
    m_points->setText(Decimal::toText(points));
}

void TDXJFD::leaveMemberCode()
{
    const QString code = m_code->text();
    // Nothing is checked for an empty code or a closed or approved record.
    if (code.isEmpty() || !record().isOpen() || record().isApproved())
        return;
    QVariant name;
    try {
        name = record().dm().db().scalar(QStringLiteral("select MC from BM_KH where BM=?"), {code});
    } catch (const DbError &) {
    }
    // Anything but a valid result counts as an unknown code, including the result left behind when
    // a DbError is caught above.
    if (name.isValid()) {
        record().setHeader(QStringLiteral("KH"), name.toString());
        return;
    }
    Messages::plain(QStringLiteral("您所输入的编码不存在！"), QStringLiteral("提示"));
    record().setHeader(QStringLiteral("KHBM"), QString());
    record().setHeader(QStringLiteral("KH"), QString());
    // Deferred so that the focus move in progress does not override it.
    QTimer::singleShot(0, m_code, qOverload<>(&QWidget::setFocus));
}

bool TDXJFD::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code && event->type() == QEvent::FocusOut)
        leaveMemberCode();
    return GoodsDocumentForm::eventFilter(watched, event);
}

void TDXJFD::newDocument()
{
    GoodsDocumentForm::newDocument();
    // Focus goes to the customer code only if the base actually opened a new record.
    if (record().isOpen())
        m_code->setFocus();
}

void TDXJFD::printDocument()
{
    // Unlike the recharge form, this form prints only after a successful save.
    if (record().save())
        printRecord(false);
}
