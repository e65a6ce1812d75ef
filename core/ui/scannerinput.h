#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

// Tells a barcode scanner from a person at the counter. A scanner types its characters a few
// milliseconds apart and ends with Enter; a person types tens of milliseconds apart. Installed
// once on the application object, it holds each letter or digit typed in a screen (or in a
// dialog or window over it) for at most BurstGapMs: a key that follows sooner joins it, and
// Enter after at least MinimumLength such keys makes them a scanned code, which goes to the
// screen's goods entry and nowhere else (its Enter answers no box and picks no row). Held keys
// that turn out to be a person's go on to the boxes they were typed in, in order.
// A code scanned while a dialog or message box is up, or while the screen cannot take goods,
// is kept and handed over once the screen is the active window again with no dialog over it.
class ScannerInput : public QObject
{
    Q_OBJECT
public:
    // The longest gap between two keys of one scan, in milliseconds. Measured through X on a
    // machine loaded 1.5 times its cores: keys sent 2 ms apart arrived 8 ms apart at the 99th
    // percentile and 12 ms at most, a person's keys sent 80 ms apart never closer than 80 ms.
    // Nobody types 4 keys and Enter each this close, and nobody notices a key 30 ms late.
    static constexpr int BurstGapMs = 30;
    // Fewer characters before Enter are a person's (a quantity, a customer number).
    static constexpr int MinimumLength = 4;

    // What a screen does with a scanned code: false when it cannot take goods now (the code
    // is kept for later).
    using Take = std::function<bool(const QString &code)>;

    static void install();
    static bool isInstalled();
    // Codes scanned while `screen` or a dialog over it is in use go to `take`.
    static void addScreen(QWidget *screen, Take take);
    // Codes scanned and not yet handed over.
    static QStringList pendingCodes();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HeldKey
    {
        std::unique_ptr<QKeyEvent> event;
        QPointer<QWidget> target;
    };
    struct Code
    {
        QPointer<QWidget> screen;
        QString text;
    };
    struct Screen
    {
        QPointer<QWidget> widget;
        Take take;
    };

    explicit ScannerInput(QObject *parent);
    static ScannerInput *instance();

    bool keyPressed(QWidget *receiver, QKeyEvent *key);
    // The screen whose keys `w` takes, or null when `w` is no part of the counter's screens.
    QWidget *screenFor(const QWidget *w);
    Screen *currentScreen();
    // Whether the key came at most BurstGapMs after the last one held.
    bool followsClosely(const QKeyEvent *key, qint64 arrived) const;
    // The held keys go to the boxes they were typed in.
    void release();
    void handOver();
    void scheduleHandOver();

    std::vector<HeldKey> m_held;
    qint64 m_lastArrival = 0;
    quint64 m_lastStamp = 0;
    QElapsedTimer m_clock;
    QTimer m_hold;
    QList<Screen> m_screens;
    QPointer<QWidget> m_current;
    QList<Code> m_codes;
    const QEvent *m_replaying = nullptr;
    bool m_handingOver = false;
    bool m_handOverQueued = false;
};
