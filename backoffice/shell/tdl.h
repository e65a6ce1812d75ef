#pragma once

#include "ui/login/logindialog.h"

// The back office's login dialog: it also opens the goods library.
class Tdl : public LoginDialog
{
    Q_OBJECT
public:
    explicit Tdl(TDM_CS &dm, QWidget *parent = nullptr);
};
