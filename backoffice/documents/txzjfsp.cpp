/*
 * Embeds the points goods editor in a chooser dialog with a read-only grid. The editor's exit
 * action is rewired so that it closes the dialog. One dialog serves the run through a QPointer.
 * choose() reloads the list, shows the database error and returns if the reload throws, then
 * centres the dialog on the primary screen and runs it modally. A double-click writes the row's
 * goods code into the current line of the target registered under Tag, then accepts.
 */
#include "backoffice/documents/txzjfsp.h"

#include "backoffice/masterdata/tjfsp.h"
#include "core/choosertargets.h"
#include "core/database.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "rules/masterdata/mastertable.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The QPointer turns null when the dialog is destroyed, so instance() builds a fresh one.
QPointer<TXZJFSP> theChooser;

} // namespace

TXZJFSP::TXZJFSP(TDM_CS &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("XZJFSP"));
    setWindowTitle(QStringLiteral("积分兑换商品选择"));
    resize(800, 465);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new TJFSP(dm, this);
    // Qt::Widget makes the editor a child widget inside the dialog rather than a window of its
    // own.
    m_editor->setWindowFlags(Qt::Widget);
    m_editor->grid()->setReadOnly(true);
    layout->addWidget(m_editor);
    // "退出" closes the chooser, not the list inside it.
    if (QAction *quit = m_editor->action(QStringLiteral("退出[&E]"))) {
        // Every connection of the action is dropped first, so exit only rejects the dialog.
        quit->disconnect();
        connect(quit, &QAction::triggered, this, &QDialog::reject);
    }
    connect(m_editor->grid(), &DataGrid::rowDoubleClicked, this, &TXZJFSP::pick);
}

// With no registered target or an empty code, nothing is written, yet the dialog still accepts.
// Otherwise the current line is begun, its SPBM set and the line posted, in that order.
void TXZJFSP::pick(int sourceRow)
{
    const QString code = m_editor->table().value(sourceRow, QStringLiteral("BM")).toString();
    GoodsLineTarget *target = ChooserTargets::goodsLines().find(Tag);
    if (target && !code.isEmpty()) {
        target->beginCurrentLine();
        target->setLineField(QStringLiteral("SPBM"), code);
        target->postLine();
    }
    accept();
}

TXZJFSP::~TXZJFSP() = default;

// Made with no parent; dm is used only when the dialog is first built.
TXZJFSP *TXZJFSP::instance(TDM_CS &dm)
{
    if (!theChooser)
        theChooser = new TXZJFSP(dm);
    return theChooser;
}

TXZJFSP *TXZJFSP::current()
{
    return theChooser;
}

void TXZJFSP::choose()
{
    try {
        m_editor->table().reload();
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
}
