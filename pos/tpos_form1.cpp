/*
 * Builds the launcher window: a fixed 540x300 painted background with two icons and a close box,
 * with transparent hot areas laid over the same rectangles to take the clicks. F1 and F2 do what
 * the two icons do. openSale and openReturn create their screen once and hold it in a QPointer, so
 * a screen that was destroyed is made again on the next open. Closing the launcher first closes
 * each visible screen and is cancelled as soon as one refuses.
 */
#include "pos/tpos_form1.h"

#include "core/product.h"
#include "pos/tposxsd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <functional>

namespace {

// A transparent click area over the background picture.
class HotArea : public QWidget
{
public:
    // The rect is in the parent's coordinates; the close box passes false and keeps the arrow
    // cursor.
    HotArea(const QRect &rect, std::function<void()> action, bool hand, QWidget *parent)
        : QWidget(parent)
        , m_action(std::move(action))
    {
        setGeometry(rect);
        if (hand)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        // Acting only on a release inside the area lets a press that is dragged off the icon
        // cancel the click.
        if (rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

// One of the two large icons: a rounded tile with a caption under a simple till or return sign.
void paintIcon(QPainter &p, const QRect &tile, const QColor &colour, const QString &caption, bool returning)
{
    QPainterPath path;
    // For the 129x129 sale tile at (98, 96) the coloured tile spans 113x85, its bottom at y 184,
    // above the caption band at y 186 to 205.
    path.addRoundedRect(tile.adjusted(8, 4, -8, -40), 14, 14);
    p.fillPath(path, colour);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The sign is inset inside the coloured tile: 61x43 for the sale tile.
    const QRect sign = tile.adjusted(34, 24, -34, -62);
    if (returning) {
        // Angles are in sixteenths of a degree: a 270-degree arc from 30 degrees leaves a gap at
        // the upper right, where the two lines below draw the arrowhead.
        p.drawArc(sign, 30 * 16, 270 * 16);
        p.drawLine(sign.right() - 4, sign.top() + 4, sign.right() + 4, sign.top() + 16);
        p.drawLine(sign.right() - 4, sign.top() + 4, sign.right() - 16, sign.top() + 10);
    } else {
        // The till is a box over the lower two thirds of the sign, with two slanted lines rising
        // from its top edge.
        p.drawRect(sign.adjusted(0, sign.height() / 3, 0, 0));
        p.drawLine(sign.left() + 8, sign.top() + sign.height() / 3, sign.left() + 16, sign.top());
        p.drawLine(sign.right() - 8, sign.top() + sign.height() / 3, sign.right() - 16, sign.top());
    }
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRect(tile.left(), tile.bottom() - 38, tile.width(), 20), Qt::AlignCenter, caption);
}

} // namespace

TPOS_Form1::TPOS_Form1(TDM_CS &dm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("POS_Form1"));
    setFixedSize(540, 300);
    setWindowTitle(Product::PosTitle + QStringLiteral("  ") + Product::PosVersion);

    m_title = new QLabel(Product::PosTitle, this);
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(21);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // Fonts standing in for 宋体 run wider: the title keeps its place and shows whole.
    m_title->setGeometry(16, 19, qMax(361, m_title->sizeHint().width()), 21);
    m_title->setStyleSheet(QStringLiteral("color: #808000;"));

    for (const auto &[text, x] : {std::pair{QStringLiteral("（F1）"), 192}, std::pair{QStringLiteral("（F2）"), 400}}) {
        auto *key = new QLabel(text, this);
        key->move(x, 202);
        QFont f = key->font();
        f.setBold(true);
        key->setFont(f);
        key->setStyleSheet(QStringLiteral("color: red;"));
        key->adjustSize();
    }

    // These rectangles must match the ones paintEvent draws, and their order gives hotArea's
    // indices 0 sale, 1 return, 2 close.
    m_hot << new HotArea(QRect(98, 96, 129, 129), [this] { openSale(); }, true, this)
          << new HotArea(QRect(303, 96, 121, 129), [this] { openReturn(); }, true, this)
          << new HotArea(QRect(506, 9, 19, 19), [this] { close(); }, false, this);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TPOS_Form1::~TPOS_Form1() = default;

void TPOS_Form1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    g.setColorAt(1, QColor(0xdd, 0xe6, 0xf0));
    p.fillRect(rect(), g);
    p.setPen(QColor(0xb8, 0xc4, 0xd2));
    // Inset by 4 on the top-left and 5 on the bottom-right, so the 1-pixel outline lies inside the
    // widget on every side.
    p.drawRoundedRect(rect().adjusted(4, 4, -5, -5), 10, 10);
    // The pictures sit over the hot areas, each caption inside its icon's area.
    paintIcon(p, QRect(98, 96, 129, 129), QColor(0x2e, 0x8b, 0x57), QStringLiteral("前台销售"), false);
    paintIcon(p, QRect(303, 96, 121, 129), QColor(0xd2, 0x69, 0x1e), QStringLiteral("前台退货"), true);
    // The same rectangle as hot area 2; shrinking it by one keeps the outline inside the 19-pixel
    // box.
    const QRect box(506, 9, 19, 19);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(QColor(0xee, 0xee, 0xee));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    p.drawLine(box.left() + 5, box.top() + 5, box.right() - 5, box.bottom() - 5);
    p.drawLine(box.right() - 5, box.top() + 5, box.left() + 5, box.bottom() - 5);
}

void TPOS_Form1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        openSale();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        openReturn();
        return;
    }
    // Keys other than F1 and F2 go on to the base handler.
    QWidget::keyPressEvent(event);
}

void TPOS_Form1::openSale()
{
    // The pointer is null both before the first open and after the screen has been destroyed.
    if (!POSxsd) {
        POSxsd = new TPOSxsd(m_dm, this);
        // Without a window manager "maximized" means nothing; the screen's size then stands in.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            POSxsd->setGeometry(screen->availableGeometry());
    }
    POSxsd->showMaximized();
    POSxsd->raise();
    POSxsd->activateWindow();
    // This runs on every open, including when an existing screen is only shown again; openReturn
    // has no such step.
    POSxsd->startNewBillTimer();
}

void TPOS_Form1::openReturn()
{
    if (!posxtd) {
        posxtd = new Tposxtd(m_dm, this);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            posxtd->setGeometry(screen->availableGeometry());
    }
    posxtd->showMaximized();
    posxtd->raise();
    posxtd->activateWindow();
}

void TPOS_Form1::closeEvent(QCloseEvent *event)
{
    // Null and hidden screens are skipped; close() answers false when the screen ignored its close
    // event, and the launcher then stays open.
    for (QWidget *screen : std::initializer_list<QWidget *>{POSxsd, posxtd}) {
        if (screen && screen->isVisible() && !screen->close()) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}
