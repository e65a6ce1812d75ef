/*
 * A small "工作进度" dialog with one progress bar. It closes itself once SetProgressPos reaches the
 * maximum, and WA_DeleteOnClose then frees it. Each time it is shown, it centres on its owner's
 * top-level window.
 */
#include "ui/masterdata/tformspzx.h"

#include <QProgressBar>
#include <QVBoxLayout>

Tformspzx::Tformspzx(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("formspzx"));
    setWindowTitle(QStringLiteral("工作进度"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_bar);
    setFixedSize(393, 59);
}

void Tformspzx::SetProgressMin(int value)
{
    m_bar->setMinimum(value);
}

void Tformspzx::SetProgressMax(int value)
{
    m_bar->setMaximum(value);
}

void Tformspzx::SetProgressPos(int value)
{
    m_bar->setValue(value);
    // Only a position exactly equal to the maximum closes the dialog. Since closing deletes it,
    // the caller must not touch the object after that call.
    if (value == m_bar->maximum())
        close();
}

void Tformspzx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    }
}
