/*
 * Shows the picture stored for a goods row and writes the chosen path back to it. previewGoods
 * sets the global PreviewGoodsCode and reaches the single BM_TP window through instance().
 * showPreview loads TP from BM_SP and draws that file in PictureView. choosePicture changes only
 * m_path and the view; the path reaches the database only in storePath. storePath runs when the
 * window closes, or when another goods replaces the one shown, and then emits pictureStored with
 * the PictureCaller value it read before writing.
 */
#include "ui/masterdata/tbm_tp.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/runvalues.h"
#include "core/ui/filedialogs.h"
#include "core/ui/keyboardrules.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The run's single window; the destructor clears it, so instance() makes a new one rather than
// returning a freed pointer.
TBM_TP *BM_TP = nullptr;

// The picture, centred; one larger than the area is scaled down in proportion.
class PictureView : public QWidget
{
public:
    using QWidget::QWidget;

    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        update();
    }
    const QPixmap &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSize shown = m_picture.size();
        // Only a picture larger than the area in either direction is scaled down. For example,
        // 1600x800 in an 800x600 area becomes 800x400, drawn at (0,100). A smaller picture keeps
        // its own size and is centred.
        if (shown.width() > width() || shown.height() > height())
            shown.scale(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        p.drawPixmap(target, m_picture);
    }

private:
    QPixmap m_picture;
};

TBM_TP::TBM_TP(TDM_CS &dm, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dm(dm)
    , m_picture(new PictureView(this))
    , m_choose(new QPushButton(QStringLiteral("选择图片"), this))
    , m_clear(new QPushButton(QStringLiteral("清空图片"), this))
    , m_exit(new QPushButton(QStringLiteral("退 出"), this))
{
    setObjectName(QStringLiteral("BM_TP"));
    setWindowTitle(QStringLiteral("商品图片预览窗口"));
    resize(768, 514);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("注：为保证图片和软件的整体性，请把图片复制到软件安装目录的“图片”里"), this), 1);
    bar->addWidget(m_choose);
    bar->addWidget(m_clear);
    bar->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_picture, 1);

    connect(m_choose, &QPushButton::clicked, this, &TBM_TP::choosePicture);
    connect(m_clear, &QPushButton::clicked, this, &TBM_TP::clearPicture);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    // A window of its own, not a dialog: Esc closes it as "退 出" does.
    KeyboardRules::closeOnEscape(this);
}

TBM_TP::~TBM_TP()
{
    if (BM_TP == this)
        BM_TP = nullptr;
}

TBM_TP *TBM_TP::create(TDM_CS &dm, QWidget *owner)
{
    BM_TP = new TBM_TP(dm, owner);
    return BM_TP;
}

TBM_TP *TBM_TP::instance(TDM_CS &dm, QWidget *owner)
{
    return BM_TP ? BM_TP : create(dm, owner);
}

void TBM_TP::previewGoods(TDM_CS &dm, const QString &goodsCode, QWidget *owner)
{
    PreviewGoodsCode = goodsCode;
    // An empty code only clears PreviewGoodsCode; the window is neither made nor shown.
    if (goodsCode.isEmpty())
        return;
    instance(dm, owner ? owner->window() : nullptr)->showPreview();
}

void TBM_TP::showPreview()
{
    // When the window is visible and switches goods, the previous goods' path is stored first,
    // because load below overwrites m_code and m_path. This is skipped while the window is hidden
    // and when the same goods is shown again.
    if (isVisible() && !m_code.isEmpty() && m_code != PreviewGoodsCode)
        storePath();
    load(PreviewGoodsCode);
    // The window is centred on its screen only the first time; later showings keep wherever the
    // user moved it.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void TBM_TP::load(const QString &code)
{
    m_code = code;
    // Clearing first means that a missing row, a null TP or a failed query all end with no path
    // and no picture.
    m_path.clear();
    try {
        const auto rows = m_dm.db().rows(QStringLiteral("select TP from BM_SP where BM=?"), {code});
        if (!rows.isEmpty() && !rows.first().isNull(0))
            m_path = rows.first().value(0).toString();
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    // The old picture goes first, so a goods whose path is not an existing file shows an empty
    // area with no message.
    m_picture->setPicture({});
    if (QFileInfo(m_path).isFile())
        showPicture(true);
}

void TBM_TP::showPicture(bool report)
{
    QPixmap picture;
    if (!m_path.isEmpty()) {
        QImageReader reader(m_path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) {
            if (report)
                Messages::error(QStringLiteral("无法读取图片文件“%1”：%2").arg(m_path, reader.errorString()));
        } else {
            picture = QPixmap::fromImage(image);
        }
    }
    m_picture->setPicture(picture);
}

void TBM_TP::choosePicture()
{
    const QString file = FileDialogs::openFile(this, QStringLiteral("图片文件"), QStringLiteral("."),
                                               QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif);;所有文件 (*)"));
    // A cancelled dialog keeps the old path, and showPicture simply redraws it.
    if (!file.isEmpty())
        m_path = QFileInfo(file).absoluteFilePath();
    showPicture(true);
}

void TBM_TP::clearPicture()
{
    // Only the view is emptied; m_path stays, so closing still writes the old path.
    m_picture->setPicture({});
}

bool TBM_TP::hasPicture() const
{
    return !m_picture->picture().isNull();
}

QSize TBM_TP::pictureSize() const
{
    return m_picture->picture().size();
}

bool TBM_TP::storePath()
{
    const QString code = m_code;
    const QString caller = PictureCaller;
    try {
        Transaction t(m_dm.db());
        // Only an existing goods row is updated. With no row for the code, nothing is written, yet
        // storePath still commits, emits and returns true. An empty path is written as NULL.
        if (m_dm.db().exists(QStringLiteral("select 1 from BM_SP where BM=?"), {code}))
            m_dm.db().execute(QStringLiteral("update BM_SP set TP=? where BM=?"),
                              {m_path.isEmpty() ? QVariant() : QVariant(m_path), code});
        t.commit();
    } catch (const DbError &e) {
        // On a refusal the picture stays shown and no signal is emitted; closeEvent ignores the
        // result, so the window closes anyway.
        Messages::warning(QStringLiteral("保存失败，请先保存然后重试！") + e.text(), QStringLiteral("提示："));
        return false;
    }
    m_picture->setPicture({});
    emit pictureStored(code, caller);
    return true;
}

void TBM_TP::closeEvent(QCloseEvent *event)
{
    // The path is stored before the globals and fields are cleared, because storePath reads
    // m_code, m_path and PictureCaller.
    storePath();
    PictureCaller.clear();
    PreviewGoodsCode.clear();
    m_code.clear();
    m_path.clear();
    m_picture->setPicture({});
    QWidget::closeEvent(event);
}
