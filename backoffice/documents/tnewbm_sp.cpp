/*
 * A modal, always-on-top dialog for entering new goods quickly, with one instance per run kept in
 * a static QPointer. Each show reads the category names again and centres the dialog on the
 * primary screen. Choosing a category stores its points rule and code and proposes a goods code.
 * "添加并退出" gathers the boxes into a QuickNewGoods::Goods and hands it to QuickNewGoods::add. Only
 * the Added outcome records the code, empties the boxes and accepts; every other outcome shows its
 * text and keeps the dialog open.
 */
#include "backoffice/documents/tnewbm_sp.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/ui/wholetextentry.h"
#include "rules/purchases/quicknewgoods.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the dialog is destroyed, so a deleted dialog is never
// handed out again.
QPointer<TNEWBM_SP> &theInstance()
{
    static QPointer<TNEWBM_SP> p;
    return p;
}

const QString Caption = QStringLiteral("提示");

} // namespace

TNEWBM_SP::TNEWBM_SP(TDM_CS &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
    , m_category(new QComboBox(this))
    , m_categoryCode(new QLineEdit(this))
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_cost(new QLineEdit(this))
    , m_price(new QLineEdit(this))
    , m_barcode(new QLineEdit(this))
    , m_model(new QLineEdit(this))
    , m_unit(new QLineEdit(this))
    , m_attributes(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
    , m_add(new QPushButton(QStringLiteral("添加并退出"), this))
    , m_clear(new QPushButton(QStringLiteral("清空退出"), this))
{
    setObjectName(QStringLiteral("NEWBM_SP"));
    setWindowTitle(QStringLiteral("快速添加新商品窗口"));
    setModal(true);
    // Only the first dialog built becomes the instance. A later one still works, but instance()
    // and current() do not return it.
    if (!theInstance())
        theInstance() = this;

    m_categoryCode->setFixedWidth(60);
    m_code->setMaxLength(50);
    m_name->setMaxLength(100);
    m_barcode->setMaxLength(50);
    m_model->setMaxLength(50);
    m_unit->setMaxLength(100);
    m_attributes->setMaxLength(100);
    m_remark->setMaxLength(200);
    for (QPushButton *b : {m_add, m_clear})
        b->setAutoDefault(false);

    auto *categoryRow = new QHBoxLayout;
    categoryRow->addWidget(m_category, 1);
    categoryRow->addWidget(m_categoryCode);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品类别："), categoryRow);
    // QFormLayout made a QLabel for this row's text; its buddy is set to the combo rather than to
    // the row layout.
    qobject_cast<QLabel *>(form->labelForField(categoryRow))->setBuddy(m_category);
    m_categoryCode->setAccessibleName(QStringLiteral("类别编码"));
    form->addRow(QStringLiteral("商品编码："), m_code);
    form->addRow(QStringLiteral("商品名称："), m_name);
    for (QLineEdit *box : {m_cost, m_price})
        WholeTextEntry::install(box);
    form->addRow(QStringLiteral("进价："), m_cost);
    form->addRow(QStringLiteral("零售价："), m_price);
    form->addRow(QStringLiteral("条形码："), m_barcode);
    form->addRow(QStringLiteral("型号："), m_model);
    form->addRow(QStringLiteral("单位："), m_unit);
    form->addRow(QStringLiteral("其他属性："), m_attributes);
    form->addRow(QStringLiteral("备注："), m_remark);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The width is fixed at 360 and the height is taken from the layout's own size hint.
    resize(360, sizeHint().height());

    // activated fires only on a user's choice, so the setCurrentIndex calls in fillCategories and
    // clearEntries propose no code.
    connect(m_category, &QComboBox::activated, this, [this](int index) { chooseCategory(m_category->itemText(index)); });
    connect(m_add, &QPushButton::clicked, this, &TNEWBM_SP::addAndClose);
    connect(m_clear, &QPushButton::clicked, this, &TNEWBM_SP::clearAndClose);
}

TNEWBM_SP::~TNEWBM_SP()
{
    if (theInstance() == this)
        theInstance() = nullptr;
}

TNEWBM_SP *TNEWBM_SP::instance(TDM_CS &dm)
{
    // Built without a parent, so no window deletes it along with itself. The constructor stores it
    // in theInstance(), and that is what is returned.
    if (!theInstance())
        new TNEWBM_SP(dm);
    return theInstance();
}

TNEWBM_SP *TNEWBM_SP::current()
{
    return theInstance();
}

void TNEWBM_SP::showEvent(QShowEvent *event)
{
    // The names are read before the base show on every show, so categories added meanwhile appear.
    fillCategories();
    // Places the rectangle's centre on the centre of the available area. For example, an area
    // centred at (960, 520) and a 360×300 dialog, whose centre is (179, 149), move to (781, 371).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TNEWBM_SP::fillCategories()
{
    // The list is read afresh; a name chosen before stays shown.
    const QString shown = m_category->currentText();
    // Keeps the combo from emitting change signals while it is cleared and refilled.
    const QSignalBlocker block(m_category);
    m_category->clear();
    try {
        m_category->addItems(QuickNewGoods::categoryNames(m_dm.db()));
    } catch (const DbError &) {
        // On a failed read the list stays empty and only a plain message is shown.
        Messages::plain(QStringLiteral("请在“基础资料-商品类别”中输入至少一个有姓名的员工"), Caption);
    }
    // If the earlier name is no longer listed, findText gives -1 and no category is selected.
    m_category->setCurrentIndex(m_category->findText(shown));
}

void TNEWBM_SP::chooseCategory(const QString &name)
{
    try {
        const auto category = QuickNewGoods::category(m_dm.db(), name);
        // An unknown name leaves the code boxes and the points rule untouched.
        if (!category)
            return;
        m_pointsRule = category->pointsRule;
        m_categoryCode->setText(category->code);
        // The highest code stored in this category is what proposeCode builds the next code from.
        const QString highest = QuickNewGoods::highestCode(m_dm.db(), category->code);
        // A code already in the box stays.
        if (m_code->text().isEmpty())
            m_code->setText(QuickNewGoods::proposeCode(category->code, highest));
    } catch (const DbError &e) {
        Messages::error(e.text(), Caption);
    }
}

void TNEWBM_SP::addAndClose()
{
    QuickNewGoods::Goods goods;
    goods.code = m_code->text();
    goods.name = m_name->text();
    // The prices go to QuickNewGoods::add as typed text; checking them, such as for
    // PriceBelowZero, is left to add.
    goods.purchasePrice = m_cost->text();
    goods.retailPrice = m_price->text();
    goods.barcode = m_barcode->text();
    goods.model = m_model->text();
    goods.unit = m_unit->text();
    goods.attributes = m_attributes->text();
    goods.remark = m_remark->text();
    goods.category = m_categoryCode->text();
    goods.pointsRule = m_pointsRule;
    QuickNewGoods::Outcome outcome;
    try {
        outcome = QuickNewGoods::add(m_dm, goods);
    } catch (const DbError &e) {
        // The window stays open with what was typed; the receipt is not touched.
        Messages::error(e.text(), Caption);
        return;
    }
    // Every outcome except Added shows its text and returns, so the dialog stays open with the
    // entries kept.
    switch (outcome) {
    case QuickNewGoods::Outcome::Added:
        break;
    case QuickNewGoods::Outcome::NoCategory:
        Messages::plain(QuickNewGoods::text(outcome), Caption);
        return;
    case QuickNewGoods::Outcome::CodeInUse:
        Messages::plain(QuickNewGoods::text(outcome), Caption);
        // The taken code is cleared so the user types a new one.
        m_code->clear();
        m_code->setFocus();
        return;
    case QuickNewGoods::Outcome::NoCode:
        Messages::plain(QuickNewGoods::text(outcome), Caption);
        m_code->setFocus();
        return;
    case QuickNewGoods::Outcome::PriceBelowZero:
        Messages::plain(QuickNewGoods::text(outcome), Caption);
        m_price->setFocus();
        return;
    }
    // addedCode() keeps this value until the next successful add; clearing the boxes afterwards
    // does not change it.
    m_added = goods.code;
    clearEntries();
    accept();
}

void TNEWBM_SP::clearAndClose()
{
    clearEntries();
    reject();
}

void TNEWBM_SP::clearEntries()
{
    // An index of -1 shows no category at all.
    m_category->setCurrentIndex(-1);
    for (QLineEdit *box : {m_categoryCode, m_code, m_name, m_cost, m_price, m_barcode, m_model, m_unit,
                           m_attributes, m_remark})
        box->clear();
}
