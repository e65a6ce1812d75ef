#pragma once

#include "pos/tposxsd.h"
#include "rules/documents/documentrecord.h"
#include "tests/support/ui/windowtesting.h"

#include <QTest>

#include <memory>

// The sale screen as the launcher opens it: shown, active, and its first bill begun.
inline std::unique_ptr<TPOSxsd> openSaleScreen(TDM_CS &dm)
{
    auto screen = std::make_unique<TPOSxsd>(dm);
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    screen->show();
    WindowTesting::activate(screen.get(), "the sale screen is not active");
    screen->startNewBillTimer();
    if (!QTest::qWaitFor([&] { return screen->document().isOpen(); }, 2000))
        qWarning("the sale screen opened no bill");
    return screen;
}
