#pragma once

#include "ui/choosers/chooserdialog.h"

class TDM_CS;

// The quick goods choosers that a document's quick entry box opens when the typed text matches
// more than one row: "退出[&E]", the hint "双击或输入+ 可以直接选择商品" and the list, shown
// modeless and on top. Double-click, "+" or Enter picks; Esc and "退出[&E]" close.
class QuickGoodsChooserDialog : public ChooserDialog
{
    Q_OBJECT
protected:
    QuickGoodsChooserDialog(TDM_CS &dm, QWidget *parent);
    // Shows the dialog without blocking the caller and puts the keyboard on the list.
    void showOnTop();

    TDM_CS &m_dm;
};
