#include "core/ui/scannerinput.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace {

// A character as a scanner types it: no Ctrl, Alt or Meta, no key held down. A scan begins with
// a letter or digit; within one, the signs of a Code 128 label ("/", "-", ".") count too, so that
// none of them works as a key of its own ("/" is the checkout).
bool isScanCharacter(const QKeyEvent *key, bool within)
{
    if (key->isAutoRepeat() || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    const QString text = key->text();
    if (text.size() != 1)
        return false;
    const char16_t c = text.at(0).unicode();
    if (c < 128 && text.at(0).isLetterOrNumber())
        return true;
    return within && c > 0x20 && c < 0x7f;
}

// Shift before a capital letter, and the other keys that type nothing alone.
bool isModifierKey(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isDialog(const QWidget *w)
{
    return w->isWindow() && (qobject_cast<const QDialog *>(w) || w->isModal());
}

QPointer<ScannerInput> installed;

} // namespace

ScannerInput::ScannerInput(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    m_hold.setSingleShot(true);
    // Not a coarse timer, which may come early and take a scan's first keys for a person's.
    m_hold.setTimerType(Qt::PreciseTimer);
    connect(&m_hold, &QTimer::timeout, this, &ScannerInput::release);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now) {
            for (const Screen &s : std::as_const(m_screens)) {
                if (s.widget && s.widget == now->window())
                    m_current = s.widget;
            }
        }
        scheduleHandOver();
    });
}

ScannerInput *ScannerInput::instance()
{
    return installed;
}

void ScannerInput::install()
{
    if (installed || !qApp)
        return;
    installed = new ScannerInput(qApp);
    qApp->installEventFilter(installed);
}

bool ScannerInput::isInstalled()
{
    return installed;
}

void ScannerInput::addScreen(QWidget *screen, Take take)
{
    ScannerInput *self = instance();
    if (!self || !screen)
        return;
    self->m_screens.append({screen, std::move(take)});
    if (!self->m_current)
        self->m_current = screen;
    // Its codes go with it: another screen never gets them.
    connect(screen, &QObject::destroyed, self, [self](QObject *gone) {
        self->m_screens.removeIf([gone](const Screen &s) { return !s.widget || s.widget.data() == gone; });
        self->m_codes.removeIf([gone](const Code &c) { return !c.screen || c.screen.data() == gone; });
    });
}

QStringList ScannerInput::pendingCodes()
{
    QStringList codes;
    if (ScannerInput *self = instance()) {
        for (const Code &c : std::as_const(self->m_codes))
            codes << c.text;
    }
    return codes;
}

ScannerInput::Screen *ScannerInput::currentScreen()
{
    Screen *visible = nullptr;
    for (Screen &s : m_screens) {
        if (!s.widget || !s.widget->isVisible())
            continue;
        if (s.widget == m_current)
            return &s;
        if (!visible)
            visible = &s;
    }
    return visible;
}

QWidget *ScannerInput::screenFor(const QWidget *w)
{
    const QWidget *window = w->window();
    for (const Screen &s : std::as_const(m_screens)) {
        if (s.widget && s.widget == window)
            return s.widget;
    }
    // A window of a screen (its day queries), or any dialog or message box: the counter's
    // shared dialogs belong to the launcher, but they are opened for the screen in use.
    bool overScreen = isDialog(window);
    for (const QWidget *p = window->parentWidget(); p && !overScreen; p = p->parentWidget()) {
        for (const Screen &s : std::as_const(m_screens))
            overScreen = overScreen || (s.widget && s.widget == p);
    }
    if (!overScreen)
        return nullptr;
    Screen *s = currentScreen();
    return s ? s->widget.data() : nullptr;
}

bool ScannerInput::followsClosely(const QKeyEvent *key, qint64 arrived) const
{
    // The window system's times, when it gives them, are when the keys were typed; a busy
    // program may take them in later, all at once.
    if (key->timestamp() != 0 && m_lastStamp != 0) {
        const qint64 gap = qint64(key->timestamp()) - qint64(m_lastStamp);
        return gap >= 0 && gap <= BurstGapMs;
    }
    return arrived - m_lastArrival <= BurstGapMs;
}

bool ScannerInput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (event != m_replaying && watched->isWidgetType())
            return keyPressed(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click after typing: what was typed goes first.
        release();
        break;
    case QEvent::Hide:
        if (!m_codes.isEmpty() && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            scheduleHandOver();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool ScannerInput::keyPressed(QWidget *receiver, QKeyEvent *key)
{
    QWidget *screen = screenFor(receiver);
    if (!screen) {
        release();
        return false;
    }
    if (isModifierKey(key))
        return false;
    const qint64 arrived = m_clock.elapsed();
    const bool close = !m_held.empty() && followsClosely(key, arrived);
    if (isScanCharacter(key, close)) {
        if (!m_held.empty() && !close)
            release();
        m_held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), receiver});
        m_lastArrival = arrived;
        m_lastStamp = key->timestamp();
        m_hold.start(BurstGapMs);
        key->accept();
        return true;
    }
    if (isEnter(key) && qsizetype(m_held.size()) >= MinimumLength && followsClosely(key, arrived)) {
        QString code;
        for (const HeldKey &k : std::as_const(m_held))
            code += k.event->text();
        m_held.clear();
        m_hold.stop();
        m_codes.append({screen, code});
        key->accept();
        scheduleHandOver();
        return true;
    }
    release();
    return false;
}

void ScannerInput::release()
{
    if (m_held.empty())
        return;
    m_hold.stop();
    const std::vector<HeldKey> held = std::exchange(m_held, {});
    for (const HeldKey &k : held) {
        QWidget *target = k.target ? k.target.data() : QApplication::focusWidget();
        if (!target)
            continue;
        k.event->setAccepted(true);
        m_replaying = k.event.get();
        QCoreApplication::sendEvent(target, k.event.get());
    }
    m_replaying = nullptr;
}

void ScannerInput::scheduleHandOver()
{
    if (m_codes.isEmpty() || m_handOverQueued)
        return;
    m_handOverQueued = true;
    // After the dialog that closed has handed the keyboard back.
    QMetaObject::invokeMethod(this, [this] {
        m_handOverQueued = false;
        handOver();
    }, Qt::QueuedConnection);
}

void ScannerInput::handOver()
{
    if (m_handingOver)
        return;
    m_handingOver = true;
    while (true) {
        Screen *s = currentScreen();
        if (!s || QApplication::activeModalWidget() || QApplication::activePopupWidget()
            || QApplication::activeWindow() != s->widget)
            break;
        // A dialog still open over the screen (a chooser shown without waiting) keeps them.
        bool dialogOpen = false;
        for (const QWidget *w : QApplication::topLevelWidgets())
            dialogOpen = dialogOpen || (w->isVisible() && isDialog(w));
        if (dialogOpen)
            break;
        const QPointer<QWidget> screen = s->widget;
        const Take take = s->take;
        const auto code = std::find_if(m_codes.begin(), m_codes.end(), [&](const Code &c) { return c.screen == screen; });
        if (code == m_codes.end())
            break;
        const QString text = code->text;
        m_codes.erase(code);
        // The screen may open a dialog or a message box: codes scanned meanwhile wait for it.
        if (!take(text)) {
            m_codes.prepend({screen, text});
            break;
        }
    }
    m_handingOver = false;
}
