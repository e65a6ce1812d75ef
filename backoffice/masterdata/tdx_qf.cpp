/*
 * Builds the bulk SMS window: a member grid from SmsMemberList with tick, filter and birthday
 * controls, and beside it the message, the recipient number list and the usage notes, under an
 * account bar filled from SmsSending::loadAccount. Numbers reach the list by typing, from ticked
 * members' phones or from an imported text file, and can be de-duplicated before sending. Every
 * gateway request goes through call, which disables the buttons made by addButton until the reply
 * arrives and ignores a new request while the gateway is busy. Sending is two requests in order: a
 * keyword check, then, only when it yields no refusal, the signed message to the joined numbers.
 */
#include "backoffice/masterdata/tdx_qf.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/gbk.h"
#include "core/gridmodel.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "core/ui/inputboxes.h"
#include "core/ui/toolbuttons.h"
#include "rules/members/memberreminders.h"
#include "rules/sms/smsmemberlist.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>

namespace {

const QString Caption = QStringLiteral("短信群发");
// A number list or a message file: text of a few megabytes at most, never a device.
constexpr qint64 MaxTextFileBytes = 16 << 20;

// QF is the tick column the list reads through ticked and setTicked; points use the "#0" format
// and money the "#0.00" format.
QVector<GridColumn> memberColumns()
{
    auto t = [](const char *field, const char *caption, int width = 80) {
        return GridColumn::text(QString::fromLatin1(field), QString::fromUtf8(caption), width);
    };
    const QString birthday = QStringLiteral("生日（只能输入任意一个）|");
    return {
        t("QF", "选中", 40).checkBox(1, 0),
        t("BM", "编码", 70),
        t("MC", "名称", 90),
        t("LJ", "年龄", 40),
        t("XB", "性别", 40),
        t("DH", "电话", 100),
        t("QQ", "QQ", 80),
        GridColumn::text(QStringLiteral("SR"), birthday + QStringLiteral("公历生日"), 85).kindIs(ColumnKind::Date),
        GridColumn::text(QStringLiteral("SRBAK"), birthday + QStringLiteral("农历生日"), 85).kindIs(ColumnKind::Date),
        t("DW", "单位", 100),
        t("DZ", "地址", 120),
        t("JB", "会员级别", 70),
        t("RQ", "办卡日期", 85).kindIs(ColumnKind::Date),
        t("ZJLX", "证件类型", 70),
        t("ZJ", "证件号码", 120),
        t("JSR", "介绍人", 70),
        t("JP", "简拼", 60),
        t("JG", "适用价格", 70),
        t("ZK", "折扣", 50),
        t("ZJF", "总积分", 60).format(QStringLiteral("#0")),
        t("DXJF", "兑现积分", 60).format(QStringLiteral("#0")),
        t("SYJF", "剩余积分", 60).format(QStringLiteral("#0")),
        t("LJXF", "累计消费", 80).format(QStringLiteral("#0.00")),
        t("ZHYE", "账户余额", 80).format(QStringLiteral("#0.00")),
        t("ZHQK", "账户欠款", 80).format(QStringLiteral("#0.00")),
        t("BZ", "备注", 120),
        t("ZJRQ", "最后消费", 85).kindIs(ColumnKind::Date),
        t("TSJ", "自动升级", 60),
    };
}

// Shown read-only in m_terms below the number list.
const QString TermsText = QStringLiteral(
    "短信服务使用须知：\n"
    "1. 短信只发给愿意接收本店消息的顾客，不发送违法、欺诈、骚扰或与经营无关的内容。\n"
    "2. 每条短信末尾自动加上“【公司名称】”作为签名。\n"
    "3. 短信网关会检查内容，含有禁用词语的短信不能发送。\n"
    "4. 发送的条数从账户余额中扣除，请先用“余额查询”确认余额充足。");

const QString OpenAccountText = QStringLiteral(
    "开通短信账号请与为本店安装系统的服务商联系，由其向短信网关申请账号。\n"
    "开通后把用户名和密码填在本窗口，按“保 存”，并在 Default.ini 的 [dxqf] 中填好 Gateway（网关地址）。");

} // namespace

TDX_QF::TDX_QF(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_gateway(new SmsGateway(this))
    , m_members(new SmsMemberList(this))
    , m_grid(new DataGrid(this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_signature(new QLineEdit(this))
    , m_filter(new QLineEdit(this))
    , m_birthdaysOnly(new QCheckBox(QStringLiteral("仅显示"), this))
    , m_days(new QLineEdit(this))
    , m_message(new QPlainTextEdit(this))
    , m_counter(new QLabel(this))
    , m_number(new QLineEdit(this))
    , m_recipients(new QPlainTextEdit(this))
    , m_terms(new QPlainTextEdit(TermsText, this))
{
    setWindowTitle(Caption);
    // Closing destroys the window, so the destructor's abort runs right after closeEvent's.
    setAttribute(Qt::WA_DeleteOnClose);
    m_password->setEchoMode(QLineEdit::Password);
    m_days->setMaximumWidth(40);
    m_terms->setReadOnly(true);
    m_counter->setWordWrap(true);

    // Account bar.
    auto *account = new QHBoxLayout;
    account->addWidget(addButton(QStringLiteral("修改密码"), &TDX_QF::changePassword));
    account->addWidget(addButton(QStringLiteral("余额查询"), &TDX_QF::queryBalance));
    account->addWidget(addButton(QStringLiteral("开通账号"), &TDX_QF::openAccount));
    auto *exit = new QPushButton(QStringLiteral("退出"), this);
    // Closes the surrounding frame found by ToolButtons::frameOf, not only this widget; this
    // button is not made by addButton, so it stays enabled while a request is pending.
    connect(exit, &QPushButton::clicked, this, [this] { ToolButtons::frameOf(this)->close(); });
    account->addWidget(exit);
    account->addSpacing(16);
    // Each pair puts its UTF-8 label right before its box.
    for (const auto &[label, box] : {std::pair{"用户名：", m_user}, {"密码：", m_password}, {"公司名称：", m_signature}}) {
        account->addWidget(new QLabel(QString::fromUtf8(label), this));
        account->addWidget(box);
    }
    account->addWidget(addButton(QStringLiteral("保 存"), &TDX_QF::saveAccount));
    account->addStretch(1);

    // Filter bar.
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("过滤："), this));
    m_filter->setMaximumWidth(140);
    filter->addWidget(m_filter);
    filter->addWidget(m_birthdaysOnly);
    filter->addWidget(m_days);
    m_days->setAccessibleName(QStringLiteral("天内过生日的客户"));
    filter->addWidget(new QLabel(QStringLiteral("天内过生日的客户"), this));
    // 全选, 全撤 and 清空 get no slot here; they are connected further down by caption through button(),
    // and still join m_buttons so setBusy disables them.
    filter->addWidget(addButton(QStringLiteral("全选"), nullptr));
    filter->addWidget(addButton(QStringLiteral("全撤"), nullptr));
    filter->addWidget(addButton(QStringLiteral("添加电话到[接收短信号码列表]中"), &TDX_QF::addMemberPhones));
    filter->addWidget(addButton(QStringLiteral("导入号码"), &TDX_QF::importNumbers));
    filter->addWidget(addButton(QStringLiteral("导入短信"), &TDX_QF::importMessage));
    filter->addStretch(1);
    // button() matches captions across all child buttons and returns the first hit, so these
    // captions must stay unique.
    connect(button(QStringLiteral("全选")), &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(button(QStringLiteral("全撤")), &QPushButton::clicked, this, [this] { tickAll(false); });

    // Message group.
    auto *messageGroup = new QGroupBox(QStringLiteral("短信内容 提示：每次发送短信内容字数不能超过300字"), this);
    auto *messageLayout = new QVBoxLayout(messageGroup);
    messageLayout->addWidget(m_message, 1);
    m_message->setAccessibleName(QStringLiteral("短信内容"));
    auto *check = new QHBoxLayout;
    check->addWidget(addButton(QStringLiteral("内容检查"), &TDX_QF::checkContent));
    check->addWidget(m_counter, 1);
    messageLayout->addLayout(check);

    // Number group.
    auto *numberGroup = new QGroupBox(QStringLiteral("接收短信号码列表"), this);
    auto *numberLayout = new QVBoxLayout(numberGroup);
    auto *numberBar = new QHBoxLayout;
    numberBar->addWidget(new QLabel(QStringLiteral("群发手机号  "), this));
    numberBar->addWidget(m_number, 1);
    numberBar->addWidget(addButton(QStringLiteral("添加"), &TDX_QF::addNumber));
    numberBar->addWidget(addButton(QStringLiteral("删除"), &TDX_QF::deleteNumberLine));
    numberBar->addWidget(addButton(QStringLiteral("清空"), nullptr));
    connect(button(QStringLiteral("清空")), &QPushButton::clicked, m_recipients, &QPlainTextEdit::clear);
    numberLayout->addLayout(numberBar);
    numberLayout->addWidget(m_recipients, 1);
    m_recipients->setAccessibleName(QStringLiteral("接收短信号码列表"));
    m_terms->setAccessibleName(QStringLiteral("短信服务使用须知"));
    auto *sendBar = new QHBoxLayout;
    sendBar->addWidget(addButton(QStringLiteral("删除重复"), &TDX_QF::removeDuplicateNumbers));
    sendBar->addStretch(1);
    sendBar->addWidget(addButton(QStringLiteral("发  送"), &TDX_QF::send));
    numberLayout->addLayout(sendBar);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(messageGroup, 3);
    rightLayout->addWidget(numberGroup, 4);
    rightLayout->addWidget(m_terms, 2);

    auto *split = new QSplitter(this);
    split->addWidget(m_grid);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(account);
    layout->addLayout(filter);
    layout->addWidget(new QLabel(QStringLiteral("友情提示：请在发送前先给自己手机发一条，这样就可以知道短信接收情况！"), this));
    layout->addWidget(split, 1);

    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Opening: the members without ticks, the account in use, the day box and the signature.
    m_grid->setFooterVisible(false);
    try {
        // A failed load is reported, but the grid is still attached to the model and the account
        // is still loaded.
        m_members->loadForOpening(m_dm.db());
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    m_grid->setModel(m_members, memberColumns());
    // m_account keeps the account as loaded at opening; every gateway request uses it rather than
    // the boxes, so edits saved later take effect only after reopening, as saveAccount's message
    // says.
    m_account = SmsSending::loadAccount();
    m_user->setText(m_account.user);
    m_password->setText(m_account.password);
    // These texts are set before the textChanged connections below, so opening triggers neither
    // checkDays nor the filter.
    m_days->setText(m_account.birthdayDays);
    m_signature->setText(m_account.signature);
    // Shows the counter for the message as it stands at opening, with the loaded signature.
    updateCounter();

    connect(m_filter, &QLineEdit::textChanged, this, &TDX_QF::applyFilter);
    connect(m_birthdaysOnly, &QCheckBox::clicked, this, &TDX_QF::birthdayFilterClicked);
    connect(m_days, &QLineEdit::textChanged, this, &TDX_QF::checkDays);
    connect(m_message, &QPlainTextEdit::textChanged, this, &TDX_QF::updateCounter);
    resize(1000, 640);
}

TDX_QF::~TDX_QF()
{
    // Before any member goes: a reply arriving now must find nobody to call.
    m_gateway->abort();
}

// Only buttons made here are toggled by setBusy; a null slot leaves connecting to the caller.
QPushButton *TDX_QF::addButton(const QString &caption, void (TDX_QF::*slot)())
{
    auto *b = new QPushButton(caption, this);
    if (slot)
        connect(b, &QPushButton::clicked, this, slot);
    m_buttons.append(b);
    return b;
}

QPushButton *TDX_QF::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TDX_QF::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Top left, 4 pixels narrower and lower than the main picture's area.
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && sub->mdiArea()) {
        sub->move(0, 0);
        sub->resize(sub->mdiArea()->viewport()->size() - QSize(4, 4));
    }
}

void TDX_QF::closeEvent(QCloseEvent *event)
{
    // Abort first so no pending reply reaches the handlers, then buttons and cursor are restored
    // in case a request was still running.
    m_gateway->abort();
    setBusy(false);
    QWidget::closeEvent(event);
}

void TDX_QF::applyFilter(const QString &text)
{
    // Typed text is matched as it is, never read as an expression.
    m_grid->setQuickFilter(text, {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP"), QStringLiteral("DH")});
}

void TDX_QF::checkDays(const QString &text)
{
    // Valid leaves the box as typed. Any other result shows the message and resets the box to "1",
    // focusing it only when out of range; that setText fires textChanged again, so this runs once
    // more with "1".
    const auto check = MemberReminders::checkDays(text, MemberReminders::BirthdayMaxDays);
    if (check == MemberReminders::DaysCheck::Valid)
        return;
    Messages::plain(MemberReminders::daysMessage(check, MemberReminders::BirthdayMaxDays));
    m_days->setText(QStringLiteral("1"));
    if (check == MemberReminders::DaysCheck::OutOfRange)
        m_days->setFocus();
}

void TDX_QF::birthdayFilterClicked()
{
    // Falls back to 1 day when the box is invalid; checkDays then shows the message and resets the
    // box to "1".
    int days = 1;
    if (MemberReminders::checkDays(m_days->text(), MemberReminders::BirthdayMaxDays, &days)
        != MemberReminders::DaysCheck::Valid) {
        checkDays(m_days->text());
        days = 1;
    }
    try {
        if (m_birthdaysOnly->isChecked())
            m_members->loadBirthdays(m_dm.db(), Clock::today(), days);
        else
            m_members->loadAll(m_dm.db());
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    // The reload replaces the rows, so the typed filter is applied again.
    applyFilter(m_filter->text());
    // Saves the box text as it is now, which is "1" after a reset.
    if (!SmsSending::saveBirthdayDays(m_days->text()))
        Messages::warning(QStringLiteral("设置文件未能保存：%1").arg(Settings::file()));
}

// Rows are walked bottom-up in the filtered view and mapped to source rows, so only rows passing
// the filter are returned; view rows 0, 1, 2 mapping to source 5, 2, 9 give 9, 2, 5.
QList<int> TDX_QF::visibleRowsLastFirst() const
{
    QList<int> rows;
    const DataGridModel *view = m_grid->gridModel();
    for (int r = view->rowCount() - 1; r >= 0; --r)
        rows.append(view->mapToSource(view->index(r, 0)).row());
    return rows;
}

void TDX_QF::tickAll(bool on)
{
    for (int row : visibleRowsLastFirst())
        m_members->setTicked(row, on);
}

void TDX_QF::addMemberPhones()
{
    QStringList added;
    // Only ticked rows whose phone SmsSending::takesPhone accepts are collected; duplicates are
    // left for 删除重复.
    for (int row : visibleRowsLastFirst()) {
        const QString phone = m_members->value(row, QStringLiteral("DH")).toString();
        if (m_members->ticked(row) && SmsSending::takesPhone(phone))
            added.append(phone);
    }
    for (const QString &phone : added)
        m_recipients->appendPlainText(phone);
}

void TDX_QF::importNumbers()
{
    const QString path = FileDialogs::openFile(this, QStringLiteral("载入纯号码文件(注意, 系统不进行重号检查)"), QString(),
                                               QStringLiteral("纯号码文件(*.txt)|*.txt"));
    // With no file chosen nothing changes.
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QString error;
    // On failure the list is left unchanged and the reason from `error` is shown.
    if (!Paths::readBounded(path, MaxTextFileBytes, &bytes, &error)) {
        Messages::error(error);
        return;
    }
    // The file is decoded by Gbk::decodeTextFile and the numbers picked by
    // SmsSending::importedNumbers; the list is replaced rather than appended, and the reported
    // count is that of the picked numbers.
    const QStringList numbers = SmsSending::importedNumbers(Gbk::decodeTextFile(bytes));
    m_recipients->setPlainText(numbers.join(QLatin1Char('\n')));
    Messages::information(QStringLiteral("本次共导入%1个手机号码").arg(numbers.size()));
}

void TDX_QF::importMessage()
{
    const QString path = FileDialogs::openFile(this, QStringLiteral("载入文件"), QString(), QStringLiteral("文件(*.txt)|*.txt"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QString error;
    if (!Paths::readBounded(path, MaxTextFileBytes, &bytes, &error)) {
        Messages::error(error);
        return;
    }
    // The decoded text replaces the message, trimmed at both ends, which also updates the counter
    // through textChanged.
    m_message->setPlainText(Gbk::decodeTextFile(bytes).trimmed());
}

// Appends the box text as it is, even when empty.
void TDX_QF::addNumber() { m_recipients->appendPlainText(m_number->text()); }

void TDX_QF::deleteNumberLine()
{
    QStringList lines = m_recipients->toPlainText().split(QLatin1Char('\n'));
    // The cursor's block number equals the index in `lines`, since the plain text splits into
    // blocks at the same '\n' characters.
    const int line = m_recipients->textCursor().blockNumber();
    if (line < 0 || line >= lines.size())
        return;
    lines.removeAt(line);
    m_recipients->setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor cursor(m_recipients->document()->findBlockByNumber(qMin(line, int(lines.size()) - 1)));
    m_recipients->setTextCursor(cursor);
}

void TDX_QF::removeDuplicateNumbers()
{
    // The de-duplicated numbers replace the list as one number per line.
    m_recipients->setPlainText(SmsSending::removeDuplicates(recipientLines()).join(QLatin1Char('\n')));
}

QStringList TDX_QF::recipientLines() const
{
    // An empty list instead of one empty line, because splitting an empty string yields one
    // element.
    if (m_recipients->toPlainText().isEmpty())
        return {};
    return m_recipients->toPlainText().split(QLatin1Char('\n'));
}

void TDX_QF::updateCounter()
{
    // The count includes the signature box text, so editing the message recounts at once.
    const SmsSending::Count count = SmsSending::count(m_message->toPlainText(), m_signature->text());
    m_counter->setText(SmsSending::counterText(count));
    // Runs on every edit, so the over-limit notice appears on each keystroke while the text stays
    // over the limit.
    if (count.overLimit())
        Messages::plain(SmsSending::OverLimitText);
}

void TDX_QF::setBusy(bool busy)
{
    for (QPushButton *b : m_buttons)
        b->setEnabled(!busy);
    // The busy cursor marks a pending request while the buttons are disabled.
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// start receives the completion callback and returns whether a request went out; if not, busy is
// cleared at once.
void TDX_QF::call(const std::function<bool(SmsGateway::Done)> &start, std::function<void(const QByteArray &)> then)
{
    if (m_gateway->busy())
        return;
    setBusy(true);
    const bool started = start([this, then = std::move(then)](const SmsGateway::Result &result) {
        // Busy is cleared before `then` runs, so `then` may start another request through call, as
        // send does.
        setBusy(false);
        // A failed result shows its error and `then` is skipped.
        if (!result.ok) {
            Messages::error(result.error);
            return;
        }
        then(result.reply);
    });
    if (!started)
        setBusy(false);
}

void TDX_QF::send()
{
    // The phones and the keyword text are fixed when 发送 is clicked, while the signed message is
    // rebuilt from the boxes only once the check reply arrives.
    const QString phones = SmsSending::joinPhones(recipientLines());
    const QByteArray keywords = SmsSending::encodeForGateway(m_message->toPlainText());
    // call invokes start before it returns, so capturing keywords by reference reaches it while it
    // still exists.
    call([&](SmsGateway::Done done) { return m_gateway->checkKeywords(m_account.user, m_account.password, keywords, done); },
         [this, phones](const QByteArray &reply) {
             // A non-empty refusal stops here with a warning and nothing is sent.
             const QString refusal = SmsSending::sendCheckRefusal(reply);
             if (!refusal.isEmpty()) {
                 Messages::warning(refusal);
                 return;
             }
             // The signature as the box holds it now.
             const QByteArray message = SmsSending::encodeForGateway(
                 SmsSending::signedMessage(m_message->toPlainText(), m_signature->text()));
             // This second request starts inside the first reply's handler, after call has already
             // cleared busy.
             call(
                 [&](SmsGateway::Done done) {
                     return m_gateway->sendMessage(m_account.user, m_account.password, message, phones,
                                                   QStringLiteral("0"), done);
                 },
                 [](const QByteArray &sent) {
                     // SmsGateway::isSent decides only between an information and a warning
                     // message; both show the same result text.
                     if (SmsGateway::isSent(sent))
                         Messages::information(SmsSending::sendResultText(sent));
                     else
                         Messages::warning(SmsSending::sendResultText(sent));
                 });
         });
}

void TDX_QF::checkContent()
{
    const QByteArray keywords = SmsSending::encodeForGateway(m_message->toPlainText());
    // Only reports the check result; nothing else changes.
    call([&](SmsGateway::Done done) { return m_gateway->checkKeywords(m_account.user, m_account.password, keywords, done); },
         [](const QByteArray &reply) { Messages::information(SmsSending::contentCheckText(reply)); });
}

void TDX_QF::queryBalance()
{
    // The reply is read as a balance by SmsGateway::readBalance before being shown.
    call([&](SmsGateway::Done done) { return m_gateway->getBalance(m_account.user, m_account.password, done); },
         [](const QByteArray &reply) { Messages::information(SmsSending::balanceText(SmsGateway::readBalance(reply))); });
}

void TDX_QF::changePassword()
{
    const QString caption = QStringLiteral("输入窗口");
    // Both passwords are asked before any check; only an empty new password stops here, an empty
    // old one is sent as it is.
    const QString oldPassword = InputBoxes::ask(this, caption, QStringLiteral("请输入旧密码："));
    const QString newPassword = InputBoxes::ask(this, caption, QStringLiteral("请输入新密码："));
    if (newPassword.isEmpty()) {
        Messages::warning(QStringLiteral("新密码不能为空！"));
        return;
    }
    call([&](SmsGateway::Done done) { return m_gateway->updatePsw(m_account.user, oldPassword, newPassword, done); },
         [newPassword](const QByteArray &reply) {
             if (!SmsGateway::isPasswordChanged(reply)) {
                 Messages::warning(QStringLiteral("修改失败，请检查旧密码是否输入正确！"));
                 return;
             }
             // Saved only after the gateway confirms the change; m_account still holds the old
             // password until the window is reopened.
             if (!SmsSending::savePassword(newPassword)) {
                 Messages::error(QStringLiteral("新密码已在网关生效，但无法写入 Default.ini：") + newPassword);
                 return;
             }
             Messages::information(QStringLiteral("修改成功,新密码为：") + newPassword + QLatin1Char('\n')
                                   + QStringLiteral("请退出短信群发界面重新进入！"));
         });
}

void TDX_QF::saveAccount()
{
    // Writes the three boxes to the settings; m_account is not updated, so requests keep using the
    // account loaded at opening.
    if (!SmsSending::saveAccount(m_user->text(), m_password->text(), m_signature->text())) {
        Messages::error(QStringLiteral("无法写入 Default.ini，设置未保存。"));
        return;
    }
    Messages::information(QStringLiteral("保存成功！请退出短信群发界面重新进入！"));
}

// Only shows OpenAccountText; no request is made.
void TDX_QF::openAccount() { Messages::information(OpenAccountText); }
