/*
 * The "添加会员" dialog registers a new member. addFor records the caller's tag in AddMemberCaller and
 * runs the dialog modally. Each programmatic show clears the boxes, proposes a code through
 * MemberRegistration, and fills in today's date and the configured introducer points. Leaving the
 * code box checks the code for duplicates. The "..." button runs the supplied introducer chooser,
 * and setCustomerCode and setCustomerName fill the introducer boxes. confirm reads the boxes into
 * a NewMember and lets MemberRegistration::add accept or refuse it. A refusal focuses the box it
 * names; on success the trimmed code goes to the caller found under AddMemberCaller.
 */
#include "ui/members/ttjkh.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/datebox.h"
#include "core/ui/wholetextentry.h"
#include "rules/members/memberregistration.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

// The run's dialog; the destructor clears it only when it points at that dialog.
TTJKH *TJKH = nullptr;

namespace {

const QString BadBirthdayText = QStringLiteral("请输入正确的生日日期！");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

QLabel *label(const QString &text)
{
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Buttons take the focus only from the keyboard, so clicking one does not count as leaving
// the code box.
QPushButton *button(const QString &text)
{
    auto *b = new QPushButton(text);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

TTJKH::TTJKH(TDM_CS &dm, IntroducerChooser chooseIntroducer, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_chooseIntroducer(std::move(chooseIntroducer))
{
    setObjectName(QStringLiteral("TJKH"));
    setWindowTitle(QStringLiteral("添加会员"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // One validator serves both discount and age. It limits the characters to digits and points
    // but checks neither the value nor the number of points, so "1..2" passes here.
    const auto digitsAndPoint = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);

    // Widgets are made in the order Enter and Tab go through them.
    auto *basic = new QGroupBox(QStringLiteral("会员基本信息："));
    auto *basicGrid = new QGridLayout(basic);
    // addBox also records each box in m_textBoxes, which clearBoxes empties. The combo boxes, the
    // check box, the calendar radio buttons and the joining date are not in that list and keep
    // their state across clears.
    m_code = addBox(QStringLiteral("BM"));
    m_name = addBox(QStringLiteral("MC"));
    m_card = addBox(QStringLiteral("KH"));
    m_priceLevel = new QComboBox;
    m_priceLevel->setObjectName(QStringLiteral("JG"));
    m_priceLevel->addItems({QStringLiteral("原价"), QStringLiteral("售价一"), QStringLiteral("售价二"),
                            QStringLiteral("售价三"), QStringLiteral("售价四"), QStringLiteral("售价五")});
    m_discount = addBox(QStringLiteral("ZK"));
    m_discount->setValidator(digitsAndPoint);
    WholeTextEntry::install(m_discount);
    m_introducerCode = addBox(QStringLiteral("JSRBM"));
    m_introducerName = addBox(QStringLiteral("JSR"));
    m_introducerName->setAccessibleName(QStringLiteral("介绍人"));
    m_introducerButton = button(QStringLiteral("..."));
    m_introducerButton->setObjectName(QStringLiteral("introducerButton"));
    // The "..." button is made as wide as four dots plus 12 pixels of padding.
    m_introducerButton->setFixedWidth(m_introducerButton->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    m_points = addBox(QStringLiteral("JSJF"));
    WholeTextEntry::install(m_points);
    m_automaticLevel = new QCheckBox(QStringLiteral("自动升级"));
    m_automaticLevel->setObjectName(QStringLiteral("TSJ"));

    basicGrid->addWidget(label(QStringLiteral("会员编码：")), 0, 0);
    basicGrid->addWidget(m_code, 0, 1);
    basicGrid->addWidget(label(QStringLiteral("会员姓名：")), 0, 2);
    basicGrid->addWidget(m_name, 0, 3, 1, 2);
    basicGrid->addWidget(label(QStringLiteral("卡号：")), 1, 0);
    basicGrid->addWidget(m_card, 1, 1);
    basicGrid->addWidget(label(QStringLiteral("适用价格：")), 1, 2);
    basicGrid->addWidget(m_priceLevel, 1, 3, 1, 2);
    basicGrid->addWidget(label(QStringLiteral("折扣率：")), 2, 0);
    basicGrid->addWidget(m_discount, 2, 1);
    basicGrid->addWidget(new QLabel(QStringLiteral("% （1表示不打折；输入0.1至1的数字）")), 2, 2, 1, 3);
    basicGrid->addWidget(label(QStringLiteral("介绍人：")), 3, 0);
    basicGrid->addWidget(m_introducerCode, 3, 1);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(m_introducerName, 1);
        row->addWidget(m_introducerButton);
        basicGrid->addLayout(row, 3, 2, 1, 2);
    }
    {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("为该客户添加")));
        m_points->setMaximumWidth(60);
        row->addWidget(m_points);
        row->addWidget(new QLabel(QStringLiteral("积分")));
        row->addStretch(1);
        basicGrid->addLayout(row, 4, 1, 1, 2);
    }
    basicGrid->addWidget(m_automaticLevel, 4, 3);
    basicGrid->setColumnStretch(1, 1);
    basicGrid->setColumnStretch(3, 1);

    auto *details = new QGroupBox(QStringLiteral("详细信息（选填）："));
    auto *detailGrid = new QGridLayout(details);
    m_sex = new QComboBox;
    m_sex->setObjectName(QStringLiteral("XB"));
    m_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    m_age = addBox(QStringLiteral("LJ"));
    m_age->setValidator(digitsAndPoint);
    m_mobile = addBox(QStringLiteral("DH"));
    m_otherPhone = addBox(QStringLiteral("QTDH"));
    m_idType = addBox(QStringLiteral("ZJLX"));
    m_idNumber = addBox(QStringLiteral("ZJ"));
    m_qq = addBox(QStringLiteral("QQ"));
    m_birthday = addBox(QStringLiteral("SR"));
    // A birthday may stay empty; only a whole date is written.
    m_birthday->setInputMask(QStringLiteral("9999-99-99;_"));
    m_birthday->setMinimumWidth(m_birthday->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
    m_solar = new QRadioButton(QStringLiteral("公历"));
    m_lunar = new QRadioButton(QStringLiteral("农历"));
    m_solar->setObjectName(QStringLiteral("solar"));
    m_lunar->setObjectName(QStringLiteral("lunar"));
    auto *calendars = new QButtonGroup(this);
    calendars->addButton(m_solar);
    calendars->addButton(m_lunar);
    // Solar is the default calendar; clearBoxes does not reset this choice.
    m_solar->setChecked(true);
    m_address = addBox(QStringLiteral("DZ"));
    m_remark = addBox(QStringLiteral("BZ"));
    m_joined = new DateBox;
    m_joined->setObjectName(QStringLiteral("RQ"));
    m_joined->setCalendarPopup(true);
    m_joined->setDisplayFormat(DateFormat);

    detailGrid->addWidget(label(QStringLiteral("姓别：")), 0, 0);
    detailGrid->addWidget(m_sex, 0, 1);
    detailGrid->addWidget(label(QStringLiteral("年龄：")), 0, 2);
    detailGrid->addWidget(m_age, 0, 3);
    detailGrid->addWidget(label(QStringLiteral("手机：")), 1, 0);
    detailGrid->addWidget(m_mobile, 1, 1);
    detailGrid->addWidget(label(QStringLiteral("其他电话：")), 1, 2);
    detailGrid->addWidget(m_otherPhone, 1, 3);
    detailGrid->addWidget(label(QStringLiteral("证件类型：")), 2, 0);
    detailGrid->addWidget(m_idType, 2, 1);
    detailGrid->addWidget(label(QStringLiteral("证件号码：")), 2, 2);
    detailGrid->addWidget(m_idNumber, 2, 3);
    detailGrid->addWidget(label(QStringLiteral("QQ：")), 3, 0);
    detailGrid->addWidget(m_qq, 3, 1);
    detailGrid->addWidget(label(QStringLiteral("生日：")), 3, 2);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(m_birthday, 1);
        row->addWidget(m_solar);
        row->addWidget(m_lunar);
        detailGrid->addLayout(row, 3, 3);
    }
    detailGrid->addWidget(label(QStringLiteral("联系地址：")), 4, 0);
    detailGrid->addWidget(m_address, 4, 1, 1, 3);
    detailGrid->addWidget(label(QStringLiteral("其它信息：")), 5, 0);
    detailGrid->addWidget(m_remark, 5, 1, 1, 3);
    detailGrid->addWidget(label(QStringLiteral("加入日期：")), 6, 0);
    detailGrid->addWidget(m_joined, 6, 1);
    detailGrid->setColumnStretch(1, 1);
    detailGrid->setColumnStretch(3, 1);

    auto *ok = button(QStringLiteral("确 定"));
    auto *exit = button(QStringLiteral("退 出"));
    auto *clear = button(QStringLiteral("清 空"));
    ok->setObjectName(QStringLiteral("okButton"));
    exit->setObjectName(QStringLiteral("exitButton"));
    clear->setObjectName(QStringLiteral("clearButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // With auto-default off, Enter never presses a button on its own; eventFilter decides what
    // Enter does.
    for (QPushButton *b : {ok, exit, clear}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(details);
    layout->addLayout(buttons);
    CaptionBuddies::attach(this);

    connect(ok, &QPushButton::clicked, this, &TTJKH::confirm);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, &TTJKH::clearBoxes);
    // With a null chooser, the "..." button does nothing.
    connect(m_introducerButton, &QPushButton::clicked, this, [this] {
        if (m_chooseIntroducer)
            m_chooseIntroducer();
    });

    // Only the children that exist at this point get the filter. Widgets added later would take no
    // part in the Enter handling or the code check.
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);

    // Registers the dialog as a customer chooser target under "TTJKH"; the returned registration
    // is held in m_registration for as long as the dialog lives.
    m_registration = ChooserTargets::customers().add(QStringLiteral("TTJKH"), this);
    // The dialog is at least 560 pixels wide, or wider if its layout needs it.
    resize(sizeHint().expandedTo(QSize(560, 0)));
}

TTJKH::~TTJKH()
{
    if (TJKH == this)
        TJKH = nullptr;
}

TTJKH *TTJKH::create(TDM_CS &dm, IntroducerChooser chooseIntroducer, QWidget *owner)
{
    // Like BM_TP, this replaces TJKH with the new dialog.
    TJKH = new TTJKH(dm, std::move(chooseIntroducer), owner);
    return TJKH;
}

int TTJKH::addFor(const QString &tag)
{
    // The tag is stored before exec so that confirm, which runs inside the modal loop, can find
    // the caller. It is not cleared afterwards.
    AddMemberCaller = tag;
    return exec();
}

QLineEdit *TTJKH::addBox(const QString &field)
{
    auto *box = new QLineEdit;
    box->setObjectName(field);
    m_textBoxes << box;
    return box;
}

void TTJKH::clearBoxes()
{
    for (QLineEdit *box : std::as_const(m_textBoxes))
        box->clear();
    // Discount goes back to "1", which the form's note describes as no discount.
    m_discount->setText(QStringLiteral("1"));
}

void TTJKH::showEvent(QShowEvent *event)
{
    // Only shows made by the program reset the form. A spontaneous show from the window system,
    // such as restoring a minimized window, keeps what was typed.
    if (!event->spontaneous()) {
        clearBoxes();
        try {
            // If the database fails, the code box stays empty after the message and the dialog
            // still opens.
            m_code->setText(MemberRegistration::proposeCode(m_dm.db()));
        } catch (const DbError &e) {
            Messages::error(e.text());
        }
        m_name->setFocus();
        m_joined->setDate(Clock::today());
        m_points->setText(Settings::value(Settings::IntroducerPoints));
    }
    QDialog::showEvent(event);
}

bool TTJKH::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter moves to the next control; on "确 定", "退 出" or "清 空" it presses it. The
        // introducer's "..." is walked past: its chooser picks on the next Enter, and a member
        // nobody chose would get the points (Space still opens it).
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Enter clicks any push button other than "...", and moves focus on from every other
            // widget. The event is consumed either way, so line edits and combo boxes never see
            // Enter. Shift or Ctrl with Enter falls through to normal handling.
            auto *b = qobject_cast<QPushButton *>(watched);
            if (b && b != m_introducerButton)
                b->click();
            else
                focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_code) {
        // Switching to another window (a message box among them) is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The isVisible test keeps the check from running as the dialog hides while accepting or
        // rejecting.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            checkCode();
    }
    return QDialog::eventFilter(watched, event);
}

void TTJKH::checkCode()
{
    bool exists = false;
    try {
        // The code is trimmed before the check. A database error counts as "not existing" once its
        // message has been shown.
        exists = MemberRegistration::codeExists(m_dm.db(), m_code->text().trimmed());
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    if (exists) {
        Messages::warning(MemberRegistration::DuplicateCodeText);
        m_code->clear();
        m_code->setFocus();
    }
    // Every check resets the joining date to today, which overwrites any date chosen before the
    // user left the code box.
    m_joined->setDate(Clock::today());
}

bool TTJKH::readMember(NewMember *member)
{
    QString typedDate = m_birthday->text();
    // Removing '-', '_' and spaces shows whether anything was typed. An untouched mask becomes
    // empty and means no birthday. A partly typed box keeps some digits and then fails the full
    // yyyy-MM-dd parse.
    typedDate.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    QDate birthday;
    if (!typedDate.isEmpty()) {
        birthday = QDate::fromString(m_birthday->text(), DateFormat);
        if (!birthday.isValid()) {
            Messages::warning(BadBirthdayText);
            m_birthday->setFocus();
            return false;
        }
    }
    // The joining date stored is the one shown.
    if (!m_joined->checkDate())
        return false;
    // Fields are copied untrimmed, and discount, age and points stay as text. Their checks are
    // left to MemberRegistration::add, whose refusal texts confirm maps back to boxes.
    member->code = m_code->text();
    member->name = m_name->text();
    member->card = m_card->text();
    member->priceLevel = m_priceLevel->currentText();
    member->discount = m_discount->text();
    member->sex = m_sex->currentText();
    member->age = m_age->text();
    member->mobile = m_mobile->text();
    member->otherPhone = m_otherPhone->text();
    member->idType = m_idType->text();
    member->idNumber = m_idNumber->text();
    member->qq = m_qq->text();
    member->address = m_address->text();
    member->remark = m_remark->text();
    member->birthday = birthday;
    member->lunarBirthday = m_lunar->isChecked();
    member->joined = m_joined->date();
    member->introducerCode = m_introducerCode->text();
    member->introducerName = m_introducerName->text();
    member->automaticLevel = m_automaticLevel->isChecked();
    member->introducerPoints = m_points->text();
    return true;
}

void TTJKH::confirm()
{
    // An empty discount becomes "1" before reading, so a cleared box means no discount rather than
    // a refusal.
    if (m_discount->text().trimmed().isEmpty())
        m_discount->setText(QStringLiteral("1"));
    NewMember member;
    if (!readMember(&member))
        return;
    QString refusal;
    try {
        refusal = MemberRegistration::add(m_dm.db(), member);
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    if (!refusal.isEmpty()) {
        Messages::warning(refusal);
        // The refusal text decides which box gets focus. A missing code or name focuses whichever
        // is empty, code first. A duplicate code also clears the code box. Any other refusal
        // focuses the code box.
        QLineEdit *box = m_code;
        if (refusal == MemberRegistration::MissingCodeOrNameText)
            box = m_code->text().trimmed().isEmpty() ? m_code : m_name;
        else if (refusal == MemberRegistration::BadDiscountText)
            box = m_discount;
        else if (refusal == MemberRegistration::BadPointsText)
            box = m_points;
        else if (refusal == MemberRegistration::UnknownIntroducerText)
            box = m_introducerCode;
        else if (refusal == MemberRegistration::DuplicateCodeText)
            m_code->clear();
        box->setFocus();
        return;
    }
    // The caller receives the trimmed code. If no caller is registered under AddMemberCaller, the
    // dialog just closes with accept.
    const QString code = member.code.trimmed();
    if (AddedMemberTarget *caller = ChooserTargets::addedMembers().find(AddMemberCaller))
        caller->takeNewMember(code);
    accept();
}

void TTJKH::setCustomerCode(const QString &code)
{
    // Fills the introducer boxes, not the new member's own; the dialog's registration as a
    // customer chooser target makes this the entry point for a chosen customer.
    m_introducerCode->setText(code);
}

void TTJKH::setCustomerName(const QString &name)
{
    m_introducerName->setText(name);
}
