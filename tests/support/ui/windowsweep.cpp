#include "tests/support/ui/windowsweep.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

#include <limits>

namespace WindowSweep {

namespace {

bool isBox(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
}

bool belongsToAnotherWidget(QWidget *w)
{
    if (qobject_cast<QLineEdit *>(w)
        && (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
        return true;
    // A text edit is itself an item view's cousin, so only views above it count.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// The visible label whose centre lies closest to the box, in the window's coordinates.
QString nearestLabel(QWidget *window, QWidget *box)
{
    const QPoint centre = box->mapTo(window, box->rect().center());
    QString best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty())
            continue;
        const QPoint d = label->mapTo(window, label->rect().center()) - centre;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = label->text();
        }
    }
    return best;
}

} // namespace

QStringList unlabelledBoxes(QWidget *window)
{
    QSet<QWidget *> named;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy())
            named.insert(label->buddy());
    }
    QStringList offenders;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!isBox(w) || !w->isVisible() || !w->isEnabled() || belongsToAnotherWidget(w))
            continue;
        if (named.contains(w) || !w->accessibleName().trimmed().isEmpty())
            continue;
        offenders << QStringLiteral("%1: %2 (%3) near \"%4\"")
                         .arg(window->windowTitle(), w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                              nearestLabel(window, w));
    }
    return offenders;
}

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            windows << w;
    }
    return windows;
}

} // namespace WindowSweep
