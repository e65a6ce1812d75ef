#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QWidget;

// The main window's list of registered MDI windows (a tab bar that is never shown), kept in step
// with the open windows, and the placing of MDI windows in the client area.
class MdiTabs : public QObject
{
    Q_OBJECT
public:
    MdiTabs(QMdiArea *area, QTabBar *bar, QObject *parent = nullptr);

    void AddMdiTab(QWidget *form);
    void ActivateMdiTab(QWidget *form);
    void RemoveMdiTab(QWidget *form);
    // Puts `form` into the client area in a frame of the size the form was given with resize()
    // (a form's designed width and height include its frame); a form never resized gets the
    // area's own choice.
    QMdiSubWindow *addMdiForm(QWidget *form);
    // style "N" drops the caption bar; position "F" fills the client area, "LT" keeps the size
    // at the top-left corner.
    void PlaceMdiForm(QWidget *form, const QString &position, const QString &style);

    // Size for "F"; a non-positive width or height falls back to the MDI area's own size.
    void setClientSize(int width, int height);
    int clientWidth() const;
    int clientHeight() const;

    QTabBar *bar() const { return m_bar; }

private:
    QMdiArea *m_area;
    QTabBar *m_bar;
    int m_width = 0;
    int m_height = 0;
};

// The frame a form designed with a fixed place gets once it sits in the main window's client
// area: top-left, the title-bar buttons of `buttons` (Qt::WindowMinimizeButtonHint...), and,
// when `fixedSize`, a size the user cannot change. Does nothing outside an MDI frame.
void PlaceMdiFrameTopLeft(QWidget *form, Qt::WindowFlags buttons, bool fixedSize);

// The main window's instance (null outside the back office).
extern MdiTabs *MdiTabsInstance;
