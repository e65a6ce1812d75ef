/*
 * Holds the main-menu host pointer and two id-keyed tables, one of window factories and one of
 * actions, both as function-local statics. An id sits in at most one table: registering it in one
 * removes it from the other, and a second registration replaces the first. Unknown ids give empty
 * function objects.
 */
#include "core/ui/menuwindows.h"

#include <QHash>

namespace {

MainMenuHost *&hostInstance()
{
    static MainMenuHost *host = nullptr;
    return host;
}

struct Registry
{
    QHash<QString, MenuWindows::WindowFactory> windows;
    QHash<QString, MenuWindows::Action> actions;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

MainMenuHost::~MainMenuHost()
{
    // Cleared only when this host is still the registered one, so a newer host stays registered.
    if (hostInstance() == this)
        hostInstance() = nullptr;
}

MainMenuHost *MainMenuHost::instance()
{
    return hostInstance();
}

void MainMenuHost::setInstance(MainMenuHost *host)
{
    hostInstance() = host;
}

namespace MenuWindows {

void registerWindow(const QString &id, WindowFactory factory)
{
    registry().actions.remove(id);
    registry().windows.insert(id, std::move(factory));
}

void registerAction(const QString &id, Action action)
{
    registry().windows.remove(id);
    registry().actions.insert(id, std::move(action));
}

void unregister(const QString &id)
{
    registry().windows.remove(id);
    registry().actions.remove(id);
}

bool isRegistered(const QString &id)
{
    return registry().windows.contains(id) || registry().actions.contains(id);
}

WindowFactory window(const QString &id)
{
    return registry().windows.value(id);
}

Action action(const QString &id)
{
    return registry().actions.value(id);
}

} // namespace MenuWindows
