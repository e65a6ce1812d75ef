#include "pos/counterlayout.h"

#include "ui/documents/goodsdocumentform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace CounterLayout {

void setPixelFont(QWidget *w, int pixels, bool bold)
{
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}

void enlargeGoodsBar(GoodsDocumentForm &form, QLabel *hint)
{
    for (QWidget *w : std::initializer_list<QWidget *>{form.quickEntryLabel(), form.quickEntryBox(), form.chooseGoodsButton()})
        setPixelFont(w, 24, true);
    form.quickEntryBox()->setMinimumWidth(320);
    setPixelFont(hint, 24, true);
    // The hint wraps into the room the bar leaves it: on one line it would set the screen's
    // width beyond a small display's.
    hint->setWordWrap(true);
    hint->setMinimumWidth(hint->fontMetrics().horizontalAdvance(QStringLiteral("可直接输入编码、")));
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    form.goodsBarLayout()->insertWidget(form.goodsBarLayout()->indexOf(form.chooseGoodsButton()) + 1, hint, 1);
}

} // namespace CounterLayout
