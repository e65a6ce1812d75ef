#pragma once

#include "ui/login/logindialog.h"

// The front counter's login dialog: the back office's without the goods library.
class Tposdl : public LoginDialog
{
    Q_OBJECT
public:
    explicit Tposdl(TDM_CS &dm, QWidget *parent = nullptr);
};
