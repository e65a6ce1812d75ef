/*
 * Front counter login dialog with the counter's title, version and size.
 */
#include "pos/tposdl.h"

#include "core/product.h"

Tposdl::Tposdl(TDM_CS &dm, QWidget *parent)
    : LoginDialog(dm, {Product::PosTitle, Product::PosVersion, QSize(470, 195), false}, parent)
{
}
