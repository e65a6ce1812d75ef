#include "core/ui/captionbuddies.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>

namespace CaptionBuddies {

namespace {

bool isBox(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
}

// An editable combo box hands its focus to its own line edit, which a screen reader names
// by itself: no label lies beside it, so it is given the caption's words.
void nameComboLine(QComboBox *combo, const QString &caption)
{
    QLineEdit *line = combo->lineEdit();
    if (!line || !line->accessibleName().isEmpty())
        return;
    QString name = combo->accessibleName().trimmed();
    if (name.isEmpty()) {
        name = caption;
        name.remove(QLatin1Char('&'));
        name = name.trimmed();
        while (name.endsWith(QChar(0xFF1A)) || name.endsWith(QLatin1Char(':')))
            name.chop(1);
    }
    line->setAccessibleName(name);
}

void pair(QWidget *label, QWidget *box)
{
    auto *caption = qobject_cast<QLabel *>(label);
    if (caption && box && isBox(box) && !caption->buddy() && !caption->text().trimmed().isEmpty())
        caption->setBuddy(box);
    if (auto *combo = qobject_cast<QComboBox *>(box); combo && caption && caption->buddy() == combo)
        nameComboLine(combo, caption->text());
}

// The widget in a cell, or the first one of a row of widgets laid into the cell ("客户：" before
// the customer's code box and its name).
QWidget *firstWidget(QLayoutItem *item)
{
    if (!item)
        return nullptr;
    if (QLayout *inner = item->layout()) {
        for (int i = 0; i < inner->count(); ++i) {
            if (QWidget *w = inner->itemAt(i)->widget())
                return w;
        }
        return nullptr;
    }
    return item->widget();
}

void attachLayout(QLayout *layout)
{
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        for (int i = 0; i < grid->count(); ++i) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            pair(grid->itemAt(i)->widget(), firstWidget(grid->itemAtPosition(row, column + columnSpan)));
        }
    } else if (qobject_cast<QBoxLayout *>(layout)) {
        // Stretches and spacings between a caption and its box do not part them.
        QWidget *previous = nullptr;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->spacerItem())
                continue;
            pair(previous, firstWidget(item));
            previous = item->widget();
        }
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *inner = layout->itemAt(i)->layout())
            attachLayout(inner);
    }
}

// A dialog the window owns is a window of its own and pairs its own captions.
bool insideOwnWindow(QWidget *child, QWidget *window)
{
    for (QWidget *w = child; w && w != window; w = w->parentWidget()) {
        if (w->isWindow())
            return false;
    }
    return true;
}

} // namespace

void attach(QWidget *window)
{
    // A combo box named by the window itself.
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!combo->accessibleName().trimmed().isEmpty())
            nameComboLine(combo, QString());
    }
    if (QLayout *own = window->layout())
        attachLayout(own);
    // Tool bars lay their widgets out by their actions.
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (!insideOwnWindow(bar, window))
            continue;
        QWidget *previous = nullptr;
        for (QAction *action : bar->actions()) {
            QWidget *w = bar->widgetForAction(action);
            pair(previous, w);
            previous = w;
        }
    }
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (QLayout *layout = child->layout(); layout && insideOwnWindow(child, window))
            attachLayout(layout);
    }
}

} // namespace CaptionBuddies
