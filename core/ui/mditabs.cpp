/*
 * Keeps a hidden tab bar as the register of MDI forms and places forms in the MDI area. Each tab
 * holds a form's title and a guarded pointer to it, but lookups match the title text. Removing a
 * tab selects the one before the previously current tab and raises the sub-window whose form bears
 * that tab's title. A size given to setClientSize overrides the viewport's size when a form fills
 * the area.
 */
#include "core/ui/mditabs.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QVariant>

MdiTabs *MdiTabsInstance = nullptr;

MdiTabs::MdiTabs(QMdiArea *area, QTabBar *bar, QObject *parent)
    : QObject(parent)
    , m_area(area)
    , m_bar(bar)
{
}

void MdiTabs::AddMdiTab(QWidget *form)
{
    const int index = m_bar->addTab(form->windowTitle());
    m_bar->setTabData(index, QVariant::fromValue(QPointer<QWidget>(form)));
    m_bar->setTabToolTip(index, QStringLiteral("ts_") + form->objectName());
}

void MdiTabs::ActivateMdiTab(QWidget *form)
{
    // Searches from the last tab down, so the newest of equally titled tabs is chosen.
    for (int i = m_bar->count() - 1; i >= 0; --i) {
        if (m_bar->tabText(i) == form->windowTitle()) {
            m_bar->setCurrentIndex(i);
            return;
        }
    }
}

void MdiTabs::RemoveMdiTab(QWidget *form)
{
    const int remembered = m_bar->currentIndex();
    for (int i = m_bar->count() - 1; i >= 0; --i) {
        if (m_bar->tabText(i) == form->windowTitle()) {
            m_bar->removeTab(i);
            // The tab before the one that was active; never below the first.
            m_bar->setCurrentIndex(qBound(0, remembered - 1, qMax(0, m_bar->count() - 1)));
            break;
        }
    }
    // Only a remaining tab after the first raises a window; index 0 or an empty bar leaves the
    // area as it is.
    if (m_bar->count() == 0 || m_bar->currentIndex() <= 0 || !m_area)
        return;
    const QString caption = m_bar->tabText(m_bar->currentIndex());
    const auto windows = m_area->subWindowList();
    for (int i = windows.size() - 1; i >= 0; --i) {
        QMdiSubWindow *sub = windows.at(i);
        // The form being removed may still be in the area's list under the same title, so it is
        // skipped.
        if (sub->widget() && sub->widget() != form && sub->widget()->windowTitle() == caption) {
            sub->showNormal();
            sub->show();
            m_area->setActiveSubWindow(sub);
            return;
        }
    }
}

QMdiSubWindow *MdiTabs::addMdiForm(QWidget *form)
{
    // Read before addSubWindow, which sizes the frame from the size hint; WA_Resized shows that
    // resize() was called on the form.
    const bool sized = form->testAttribute(Qt::WA_Resized);
    const QSize size = form->size();
    // The area sizes a new frame from the form's size hint, cut to the visible area.
    QMdiSubWindow *sub = m_area->addSubWindow(form);
    if (sized)
        sub->resize(size);
    return sub;
}

void MdiTabs::setClientSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

int MdiTabs::clientWidth() const
{
    // A stored positive value wins; with no area, even a zero is returned as stored.
    return (m_width > 0 || !m_area) ? m_width : m_area->viewport()->width();
}

int MdiTabs::clientHeight() const
{
    return (m_height > 0 || !m_area) ? m_height : m_area->viewport()->height();
}

void MdiTabs::PlaceMdiForm(QWidget *form, const QString &position, const QString &style)
{
    QWidget *frame = form;
    // The caption and position belong to the MDI frame when the form sits in one, otherwise to the
    // form itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame = sub;
    if (style == QLatin1String("N"))
        frame->setWindowFlag(Qt::FramelessWindowHint, true);
    if (position == QLatin1String("F")) {
        frame->move(0, 0);
        frame->resize(clientWidth(), clientHeight());
    } else if (position == QLatin1String("LT")) {
        frame->move(0, 0);
    }
}

void PlaceMdiFrameTopLeft(QWidget *form, Qt::WindowFlags buttons, bool fixedSize)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!sub)
        return;
    const QSize size = sub->size();
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | buttons);
    sub->move(0, 0);
    if (fixedSize)
        sub->setFixedSize(size);
    else
        sub->resize(size);
}
