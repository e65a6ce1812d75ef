#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class PictureView;
class TDM_CS;

// The goods picture window "商品图片预览窗口" (TBM_TP, instance BM_TP): shows the picture whose full
// path the goods row keeps in TP, lets the user choose another, and stores the path on closing.
// It lives for the whole run and only hides when closed.
class TBM_TP : public QWidget
{
    Q_OBJECT
public:
    explicit TBM_TP(TDM_CS &dm, QWidget *parent = nullptr);
    ~TBM_TP() override;

    // Makes the run's instance BM_TP, owned by `owner` (start-up).
    static TBM_TP *create(TDM_CS &dm, QWidget *owner);
    // BM_TP, made (owned by `owner`) when there is none.
    static TBM_TP *instance(TDM_CS &dm, QWidget *owner);

    // A double-click on a sales line: PreviewGoodsCode := `goodsCode`, and when it is not empty
    // the window shows that goods' picture without waiting. PictureCaller keeps its value.
    static void previewGoods(TDM_CS &dm, const QString &goodsCode, QWidget *owner);

    // Shows the picture of PreviewGoodsCode (modeless). When it already shows another goods,
    // that goods' path is stored first, as closing would.
    void showPreview();

    // "选择图片": a picture file; its full name becomes the current path.
    void choosePicture();
    // "清空图片": empties the picture area; the path stays.
    void clearPicture();

    QString currentPath() const { return m_path; }
    // The goods whose path closing stores.
    QString goodsCode() const { return m_code; }
    bool hasPicture() const;
    QSize pictureSize() const;

signals:
    // Closing stored the path of `goodsCode`; `caller` is PictureCaller as it was ("SP": the
    // goods master opened the window).
    void pictureStored(const QString &goodsCode, const QString &caller);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load(const QString &code);
    void showPicture(bool report);
    // Writes TP of the goods shown; false after the message when the database refused.
    bool storePath();

    TDM_CS &m_dm;
    PictureView *m_picture;
    QPushButton *m_choose;
    QPushButton *m_clear;
    QPushButton *m_exit;
    QString m_code;
    QString m_path;
    bool m_placed = false;
};

extern TBM_TP *BM_TP;
