/*
 * An about box shown as a widget, possibly inside an MDI subwindow: a gradient header with the
 * product title and version, and one 确定 button. Closing goes to the subwindow frame when there is
 * one. A key chord asks the host to click another menu item.
 */
#include "backoffice/admin/tgy.h"

#include "core/product.h"
#include "core/ui/keyboardrules.h"
#include "core/ui/mditabs.h"
#include "core/ui/menuwindows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

TGY::TGY(MainMenuHost *host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
    setWindowTitle(QStringLiteral("关于本软件"));
    setObjectName(QStringLiteral("TGY"));
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(150);
    header->setStyleSheet(QStringLiteral("#header { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                         "stop:0 #1f5fa8, stop:1 #6fb3e8); }"));
    auto *title = new QLabel(Product::BackOfficeTitle);
    title->setObjectName(QStringLiteral("title"));
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);
    title->setStyleSheet(QStringLiteral("color: white;"));
    auto *version = new QLabel(Product::BackOfficeVersion);
    version->setObjectName(QStringLiteral("version"));
    version->setStyleSheet(QStringLiteral("color: white;"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->addStretch();
    headerLayout->addWidget(title, 0, Qt::AlignHCenter);
    headerLayout->addWidget(version, 0, Qt::AlignHCenter);
    headerLayout->addStretch();

    auto *ok = new QPushButton(QStringLiteral("确定"));
    // The box's only button: Enter presses it, and Esc closes the box as well.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TGY::closeWindow);
    KeyboardRules::closeOnEscape(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(header);
    layout->addStretch();
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(550, 340);
}

void TGY::keyPressEvent(QKeyEvent *event)
{
    // Ctrl with a keypad 0 only. The chord is consumed even when no host was given.
    if (event->key() == Qt::Key_0 && (event->modifiers() & Qt::ControlModifier)
        && (event->modifiers() & Qt::KeypadModifier)) {
        // The main window's "库存明细" button.
        if (m_host)
            m_host->clickMenuItem(QStringLiteral("CD_KCMX"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TGY::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // std::exchange sets m_placed and returns its old value, so only the first show places the
    // frame.
    if (std::exchange(m_placed, true))
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // The frame is resized, not the widget, so the 550 by 340 applies to the whole subwindow.
        sub->resize(550, 340);
        PlaceMdiFrameTopLeft(this, Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint, true);
    }
}

void TGY::closeWindow()
{
    // Closing the frame removes the subwindow from the area; closing only the widget would leave
    // an empty frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
