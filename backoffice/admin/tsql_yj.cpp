/*
 * A SQL console dialog: a statement box above a result box, with buttons to open or save a
 * statement file, clear a box, close, or run. Running passes the statement to SqlConsole::run and
 * appends the returned lines to the result box. Opening is gated in setVisible by a rights check,
 * so both show() and exec() refuse when the check fails.
 */
#include "backoffice/admin/tsql_yj.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/rights.h"
#include "core/savefile.h"
#include "core/ui/filedialogs.h"
#include "rules/maintenance/sqlconsole.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const QString Filter = QStringLiteral("文本文件 (*.txt)");
} // namespace

TSQL_YJ::TSQL_YJ(TDM_CS &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("数据分析工具"));
    m_statement = new QPlainTextEdit;
    m_statement->setAccessibleName(QStringLiteral("语句"));
    m_statement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_result = new QPlainTextEdit;
    m_result->setAccessibleName(QStringLiteral("结果"));
    m_result->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_result->setFont(fixed);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_statement);
    splitter->addWidget(m_result);
    splitter->setSizes({110, 290});

    auto *buttons = new QHBoxLayout;
    // Each button's caption and slot; a null slot marks the button that closes the dialog.
    const QList<QPair<QString, void (TSQL_YJ::*)()>> actions{
        {QStringLiteral("打 开"), &TSQL_YJ::openFile},     {QStringLiteral("保 存"), &TSQL_YJ::saveFile},
        {QStringLiteral("删 除"), &TSQL_YJ::clearFocusedBox}, {QStringLiteral("退 出"), nullptr},
        {QStringLiteral("执 行"), &TSQL_YJ::execute}};
    buttons->addStretch();
    for (const auto &[caption, run] : actions) {
        auto *b = new QPushButton(caption);
        b->setAutoDefault(false);
        // "删 除" must see which box had the focus before the click.
        b->setFocusPolicy(Qt::NoFocus);
        if (run)
            connect(b, &QPushButton::clicked, this, run);
        else
            connect(b, &QPushButton::clicked, this, &QDialog::close);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    // Both boxes are filtered so that plain Enter runs the statement from either one.
    m_statement->installEventFilter(this);
    m_result->installEventFilter(this);
    resize(640, 460);
}

bool TSQL_YJ::mayOpen(TDM_CS &dm)
{
    return Rights::menuItemAllowed(dm, RightsEditorId);
}

void TSQL_YJ::setVisible(bool visible)
{
    // Checked only on the change from hidden to visible; hiding and repeated shows skip the check.
    if (visible && !isVisible()) {
        bool allowed = false;
        try {
            allowed = mayOpen(m_dm);
        } catch (const DbError &e) {
            Messages::error(e.text(), QStringLiteral("提示："));
            return;
        }
        // Returning before QDialog::setVisible leaves the dialog hidden, both after this refusal
        // and after the error above.
        if (!allowed) {
            Messages::plain(NoRightText, QStringLiteral("提示："));
            return;
        }
    }
    QDialog::setVisible(visible);
}

int TSQL_YJ::exec()
{
    setVisible(true);
    // setVisible may have refused. In that case the event loop is never entered and Rejected is
    // returned.
    if (!isVisible())
        return QDialog::Rejected;
    return QDialog::exec();
}

bool TSQL_YJ::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only unmodified Enter runs the statement; Shift+Enter and other combinations reach the
        // box and behave as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            execute();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSQL_YJ::execute()
{
    // The third argument tells SqlConsole whether the result box already holds text.
    const SqlConsole::Outcome outcome = SqlConsole::run(m_dm.db(), m_statement->toPlainText(),
                                                        !m_result->document()->isEmpty());
    for (const QString &line : outcome.lines)
        m_result->appendPlainText(line);
    if (!outcome.message.isEmpty())
        Messages::information(outcome.message, QStringLiteral("提示："));
}

void TSQL_YJ::openFile()
{
    const QString file = FileDialogs::openFile(this, QStringLiteral("打开"), Paths::programFolder(), Filter);
    if (file.isEmpty())
        return;
    // A script of a few megabytes at most, never a device.
    QByteArray bytes;
    QString error;
    // 16 << 20 is 16,777,216 bytes, the most that will be read.
    if (!Paths::readBounded(file, 16 << 20, &bytes, &error)) {
        Messages::warning(error, QStringLiteral("提示："));
        return;
    }
    // Remembered so that a later 保 存 writes back to this file without asking.
    m_file = file;
    m_statement->setPlainText(QString::fromUtf8(bytes));
}

void TSQL_YJ::saveFile()
{
    if (m_file.isEmpty()) {
        QString file = FileDialogs::saveFile(this, QStringLiteral("保存为"), Paths::programFolder(), Filter);
        if (file.isEmpty())
            return;
        // A name without a suffix gets .txt; for example, "query" becomes "query.txt".
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".txt");
        m_file = file;
        return; // the original only picks the file here; the next "保 存" writes it
    }
    // QSaveFile writes to a temporary file, and the target is replaced only on a successful
    // commit.
    QSaveFile f(m_file);
    QString error;
    if (!f.open(QIODevice::WriteOnly)) {
        Messages::warning(QStringLiteral("无法保存文件 %1：%2").arg(m_file, f.errorString()), QStringLiteral("提示："));
        return;
    }
    f.write(m_statement->toPlainText().toUtf8());
    if (!SaveFile::commit(f, &error))
        Messages::warning(error, QStringLiteral("提示："));
}

void TSQL_YJ::clearFocusedBox()
{
    // The buttons take no focus, so hasFocus still reflects the box used last. When the statement
    // box lacks focus, the result box is cleared.
    if (m_statement->hasFocus())
        m_statement->clear();
    else
        m_result->clear();
}
