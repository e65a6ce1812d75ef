#pragma once

#include "core/messages.h"

// Shows the message layer's boxes with QMessageBox over the active window.
class QtMessageResponder : public Messages::Responder
{
public:
    Messages::Answer show(const Messages::Message &message) override;
};
