#pragma once

class GoodsDocumentForm;
class QLabel;
class QString;
class QWidget;

// The front counter's screens in the large font.
namespace CounterLayout {

void setPixelFont(QWidget *w, int pixels, bool bold);
// The goods bar of `form` in the large font, `hint` after the goods button.
void enlargeGoodsBar(GoodsDocumentForm &form, QLabel *hint);

} // namespace CounterLayout
