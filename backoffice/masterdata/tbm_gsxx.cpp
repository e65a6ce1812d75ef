/*
 * Company information form: one line edit per CompanyInfo field, kept by field name, is filled by
 * load and written back in full by save, which then reloads the stored values. Leaving the default
 * supplier or customer code box looks the code up and fills the matching name or rejects the code,
 * and leaving the points box checks its rule; Enter moves on instead of pressing a button. The
 * chooser buttons ask xzghs or xzkh to choose under Tag, the same tag this form is registered
 * under with ChooserTargets. Closing refreshes the main window's background picture and company
 * name from the stored values, and inside an MDI subwindow the frame is fixed to one size on first
 * show.
 */
#include "backoffice/masterdata/tbm_gsxx.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/filedialogs.h"
#include "core/ui/menuwindows.h"
#include "rules/masterdata/companyinfo.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzkh.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One tag names this form both to ChooserTargets and in every choose call.
const QString Tag = QStringLiteral("TGSXX");
// Used for the widget and for its MDI frame, whose size is then pinned to it.
const QSize FrameSize(540, 345);

QPushButton *chooserButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setFixedWidth(28);
    // Like a speed button it leaves the focus where it was, so no code box is checked first.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton *smallPicture(QWidget *parent, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    // Like the chooser buttons, a click leaves the focus in the box being edited, so no focus-out
    // check runs first.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TBM_GSXX::TBM_GSXX(TDM_CS &dm, MainMenuHost *host, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_host(host)
{
    setObjectName(QStringLiteral("BM_GSXX"));
    setWindowTitle(QStringLiteral("公司信息"));
    // Every field box exists before any box() call below.
    for (const QString &f : CompanyInfo::fields())
        addBox(f);
    // The name boxes are filled only by the code lookup or by the choosers, never typed into.
    box(QStringLiteral("MR_GHSMC"))->setEnabled(false);
    box(QStringLiteral("MR_KHMC"))->setEnabled(false);
    box(QStringLiteral("XJF"))->setFixedWidth(70);
    box(QStringLiteral("DH"))->setFixedWidth(160);
    box(QStringLiteral("MR_GHS"))->setFixedWidth(90);
    box(QStringLiteral("MR_KH"))->setFixedWidth(90);

    m_supplierButton = chooserButton(this);
    m_customerButton = chooserButton(this);
    m_pictureButton = smallPicture(this, QStyle::SP_FileDialogContentsView);
    m_pictureButton->setObjectName(QStringLiteral("pictureButton"));
    m_folderButton = smallPicture(this, QStyle::SP_DirOpenIcon);
    m_folderButton->setObjectName(QStringLiteral("folderButton"));

    auto *own = new QGroupBox(QStringLiteral("本单位"), this);
    auto *ownGrid = new QGridLayout(own);
    ownGrid->setContentsMargins(8, 4, 8, 4);
    ownGrid->setVerticalSpacing(2);
    ownGrid->addWidget(new QLabel(QStringLiteral("公司名称："), own), 0, 0);
    ownGrid->addWidget(box(QStringLiteral("GSMC")), 0, 1);
    ownGrid->addWidget(new QLabel(QStringLiteral("电话："), own), 1, 0);
    ownGrid->addWidget(box(QStringLiteral("DH")), 1, 1, Qt::AlignLeft);
    ownGrid->addWidget(new QLabel(QStringLiteral("公司地址："), own), 2, 0);
    ownGrid->addWidget(box(QStringLiteral("DZ")), 2, 1);

    auto *defaults = new QGroupBox(QStringLiteral("默认值"), this);
    auto *grid = new QGridLayout(defaults);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    // A code box, its chooser button, and the name box, which takes the spare width.
    auto codeRow = [defaults](QLineEdit *code, QPushButton *button, QLineEdit *name) {
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(code);
        row->addWidget(button);
        row->addWidget(name, 1);
        return row;
    };
    grid->addWidget(new QLabel(QStringLiteral("默认供货商："), defaults), 0, 0);
    grid->addLayout(codeRow(box(QStringLiteral("MR_GHS")), m_supplierButton, box(QStringLiteral("MR_GHSMC"))), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("默认客户："), defaults), 1, 0);
    grid->addLayout(codeRow(box(QStringLiteral("MR_KH")), m_customerButton, box(QStringLiteral("MR_KHMC"))), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("背景图文件："), defaults), 2, 0);
    auto *pictureRow = new QHBoxLayout;
    pictureRow->setSpacing(2);
    pictureRow->addWidget(box(QStringLiteral("LOG")), 1);
    pictureRow->addWidget(m_pictureButton);
    grid->addLayout(pictureRow, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("备份位置："), defaults), 3, 0);
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(2);
    folderRow->addWidget(box(QStringLiteral("BF")), 1);
    folderRow->addWidget(m_folderButton);
    grid->addLayout(folderRow, 3, 1);
    auto *note = new QLabel(QStringLiteral("（请从软件安装目录内选择！）"), defaults);
    note->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(note, 4, 1);
    auto *pointsRow = new QHBoxLayout;
    pointsRow->setSpacing(6);
    pointsRow->addWidget(new QLabel(QStringLiteral("消费"), defaults));
    pointsRow->addWidget(box(QStringLiteral("XJF")));
    pointsRow->addWidget(new QLabel(QStringLiteral("元，积一分"), defaults));
    pointsRow->addStretch();
    grid->addLayout(pointsRow, 5, 1);

    m_save = new QPushButton(QStringLiteral(" 保 存"), this);
    m_exit = new QPushButton(QStringLiteral(" 退 出"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(own);
    layout->addWidget(defaults);
    layout->addLayout(buttons);

    // Each box is named by its own caption, not by its group's title.
    CaptionBuddies::attach(this);
    box(QStringLiteral("MR_GHSMC"))->setAccessibleName(QStringLiteral("默认供货商名称"));
    box(QStringLiteral("MR_KHMC"))->setAccessibleName(QStringLiteral("默认客户名称"));
    box(QStringLiteral("XJF"))->setAccessibleName(QStringLiteral("消费多少元积一分"));
    connect(m_save, &QPushButton::clicked, this, &TBM_GSXX::save);
    connect(m_exit, &QPushButton::clicked, this, &TBM_GSXX::closeWindow);
    connect(m_supplierButton, &QPushButton::clicked, this, &TBM_GSXX::chooseSupplier);
    connect(m_customerButton, &QPushButton::clicked, this, &TBM_GSXX::chooseCustomer);
    connect(m_pictureButton, &QToolButton::clicked, this, &TBM_GSXX::choosePicture);
    connect(m_folderButton, &QToolButton::clicked, this, &TBM_GSXX::chooseFolder);
    // The filter goes on every child that exists now, labels included, to catch Enter and the
    // focus-outs that run the checks.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    m_supplierTag = ChooserTargets::suppliers().add(Tag, this);
    m_customerTag = ChooserTargets::customers().add(Tag, this);
    resize(FrameSize);
    // Loaded last, once every box exists.
    load();
}

QLineEdit *TBM_GSXX::addBox(const QString &field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(field);
    m_boxes.insert(field, edit);
    return edit;
}

void TBM_GSXX::load()
{
    // Boxes are emptied first so fields that are missing or null in the stored data show empty
    // rather than old text.
    for (QLineEdit *b : std::as_const(m_boxes))
        b->clear();
    try {
        m_stored = CompanyInfo::load(m_dm.db());
    } catch (const DbError &e) {
        Messages::error(e.text());
        // On error the boxes stay empty and m_stored keeps what it held before.
        return;
    }
    for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it) {
        if (it.value().isNull())
            continue;
        // Only XJF is a number and is shown through Decimal::toText; every other field is shown as
        // its plain text.
        const bool number = it.key() == QLatin1String("XJF");
        box(it.key())->setText(number ? Decimal::toText(Database::toNumber(it.value())) : it.value().toString());
    }
}

bool TBM_GSXX::save()
{
    QVariantMap texts;
    // Every box's text goes to the save, the disabled name boxes included; CompanyInfo::save
    // decides whether they are acceptable.
    for (const QString &f : CompanyInfo::fields())
        texts.insert(f, box(f)->text());
    QString error;
    if (!CompanyInfo::save(m_dm.db(), texts, &error)) {
        Messages::warning(error);
        return false;
    }
    // m_stored is what closing uses to refresh the main window; if the reload fails, the texts
    // just saved stand in for it.
    try {
        m_stored = CompanyInfo::load(m_dm.db());
    } catch (const DbError &) {
        m_stored = texts;
    }
    Messages::plain(QStringLiteral("保存成功！    "), QStringLiteral("提示"));
    return true;
}

void TBM_GSXX::checkCode(QLineEdit *code, QLineEdit *name, bool supplier)
{
    // An empty code is accepted without a lookup, and the name box keeps its text.
    if (code->text().isEmpty())
        return;
    std::optional<QString> found;
    try {
        found = supplier ? CompanyInfo::supplierName(m_dm.db(), code->text())
                         : CompanyInfo::customerName(m_dm.db(), code->text());
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    if (found) {
        name->setText(*found);
        return;
    }
    Messages::plain(QStringLiteral("您所输入的编码不存在！"), QStringLiteral("提示"));
    code->clear();
    name->clear();
    // This runs during the focus-out, while focus is already moving on, so taking it back is put
    // off until that move has finished; the box as receiver drops the call if the box is gone.
    QTimer::singleShot(0, code, [code] { code->setFocus(); });
}

void TBM_GSXX::checkPoints()
{
    QLineEdit *points = box(QStringLiteral("XJF"));
    const CompanyInfo::PointsRule rule = CompanyInfo::checkPointsRule(points->text());
    if (rule == CompanyInfo::PointsRule::Valid)
        return;
    Messages::plain(CompanyInfo::PointsRuleText, QStringLiteral("提示"));
    // Any invalid value is reset to "1", but only an out-of-range one takes the focus back; the
    // reset runs no new check, since checks run only on focus-out.
    points->setText(QStringLiteral("1"));
    if (rule == CompanyInfo::PointsRule::OutOfRange)
        QTimer::singleShot(0, points, [points] { points->setFocus(); });
}

void TBM_GSXX::chooseSupplier()
{
    // Nothing happens if the supplier chooser has not been created.
    if (xzghs)
        xzghs->choose(Tag);
}

void TBM_GSXX::chooseCustomer()
{
    if (xzkh)
        xzkh->choose(Tag);
}

void TBM_GSXX::setSupplierCode(const QString &code)
{
    box(QStringLiteral("MR_GHS"))->setText(code);
}

void TBM_GSXX::setSupplierName(const QString &name)
{
    box(QStringLiteral("MR_GHSMC"))->setText(name);
}

void TBM_GSXX::setCustomerCode(const QString &code)
{
    box(QStringLiteral("MR_KH"))->setText(code);
}

void TBM_GSXX::setCustomerName(const QString &name)
{
    box(QStringLiteral("MR_KHMC"))->setText(name);
}

void TBM_GSXX::choosePicture()
{
    const QString file = FileDialogs::openFile(this, QStringLiteral("背景图文件"), Paths::programFolder(),
                                               QStringLiteral("图片文件 (*.jpg *.jpeg *.bmp *.png);;所有文件 (*)"));
    // Only the file name is kept, without its folder; refreshMainWindow turns it back into a path
    // through Paths::resolve.
    if (!file.isEmpty())
        box(QStringLiteral("LOG"))->setText(QFileInfo(file).fileName());
}

void TBM_GSXX::chooseFolder()
{
    QString start = box(QStringLiteral("BF"))->text();
    // Browsing starts in the current backup folder if it exists, otherwise in the program folder.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = Paths::programFolder();
    QString folder = FileDialogs::folder(this, QStringLiteral("请指定存放位置"), start);
    if (folder.isEmpty())
        return;
    // The folder always ends with a slash, so "C:/backup" is stored as "C:/backup/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    box(QStringLiteral("BF"))->setText(folder);
}

bool TBM_GSXX::closeWindow()
{
    // Inside an MDI subwindow the frame itself is closed, not only this widget.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->close();
    return close();
}

bool TBM_GSXX::event(QEvent *event)
{
    // The main window has Ctrl+F12 as a shortcut of its own, so the key never arrives here as a
    // key press; the override question that goes before it does, left unanswered so the main
    // window still runs its shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Ctrl without other modifiers, and not on auto-repeat, so holding the keys runs the
        // console once.
        if (key->key() == Qt::Key_F12 && key->modifiers() == Qt::ControlModifier && !key->isAutoRepeat()) {
            // Runs only when the console action is registered and the form has a host.
            if (const auto console = MenuWindows::action(MenuWindows::SqlConsoleId); console && m_host)
                console(*m_host);
        }
    }
    return QWidget::event(event);
}

bool TBM_GSXX::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            focusNextChild();
            // Enter is eaten so it never reaches a box or a button.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Only a move to another control of the form checks the box, not a switch of windows.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == box(QStringLiteral("MR_GHS")))
                checkCode(box(QStringLiteral("MR_GHS")), box(QStringLiteral("MR_GHSMC")), true);
            else if (watched == box(QStringLiteral("MR_KH")))
                checkCode(box(QStringLiteral("MR_KH")), box(QStringLiteral("MR_KHMC")), false);
            else if (watched == box(QStringLiteral("XJF")))
                checkPoints();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TBM_GSXX::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // The frame is set up only once, and only when the form sits in an MDI subwindow.
    if (m_placed || !sub)
        return;
    m_placed = true;
    // A fixed frame: the system menu and minimize only.
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                        | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes pin the frame, so it cannot be resized.
    sub->move(0, 0);
    sub->resize(FrameSize);
    sub->setMinimumSize(FrameSize);
    sub->setMaximumSize(FrameSize);
}

void TBM_GSXX::refreshMainWindow()
{
    if (!m_host)
        return;
    // The stored values are used, not the boxes, so unsaved edits never reach the main window.
    const QString picture = m_stored.value(QStringLiteral("LOG")).toString();
    // The company name is set only when the picture loads; an empty or blank picture name goes
    // straight to the fallback.
    if (!picture.trimmed().isEmpty() && m_host->setBackgroundPicture(Paths::resolve(picture))) {
        m_host->setCompanyName(m_stored.value(QStringLiteral("GSMC")).toString());
        return;
    }
    // The fallback tries image.jpg, then no picture; either way the message is shown and the
    // company name is not updated.
    if (!m_host->setBackgroundPicture(Paths::resolve(QStringLiteral("image.jpg"))))
        m_host->setBackgroundPicture(QString());
    Messages::information(QStringLiteral("背景图片路径不正确  "), QStringLiteral("提示"));
}

void TBM_GSXX::closeEvent(QCloseEvent *event)
{
    // Runs on every close, saved or not, and the close is always accepted without asking about
    // unsaved edits.
    refreshMainWindow();
    event->accept();
}
