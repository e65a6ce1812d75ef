/*
 * Passes the back office's title, version and a 470×201 size to LoginDialog.
 */
#include "backoffice/shell/tdl.h"

#include "core/product.h"

Tdl::Tdl(TDM_CS &dm, QWidget *parent)
    : LoginDialog(dm, {Product::BackOfficeTitle, Product::BackOfficeVersion, QSize(470, 201), true}, parent)
{
}
