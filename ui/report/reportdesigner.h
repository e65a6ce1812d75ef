#pragma once

#include "core/report/reportdata.h"
#include "core/report/reporttemplate.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Edits a template's page, bands and objects with a live preview of its first page.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget *parent = nullptr);

    // Opens a template file; a missing file starts a new template saved under that name.
    // False with the reason when the file exists but cannot be read.
    bool openFile(const QString &path, QString *error = nullptr);
    QString filePath() const { return m_path; }
    void setTemplate(const Report::ReportTemplate &tmpl);
    const Report::ReportTemplate &reportTemplate() const { return m_template; }
    // Data the preview shows; without it, field names show in brackets.
    void setSampleData(const ReportData &data);
    bool isModified() const { return m_modified; }

    bool save(QString *error = nullptr);

    // Selection and edits, as the controls do them.
    void selectPage();
    void selectBand(int band);
    void selectObject(int band, int object);
    int currentBand() const { return m_band; }
    int currentObject() const { return m_object; }
    int addBand(Report::BandType type);
    int addObject(Report::ObjectKind kind); // into the current band; index of the new object
    int duplicateObject();
    void removeCurrent();
    Report::ReportObject *currentObjectPtr();

    QImage previewImage() const;

    // Opens the designer on `path` modally, through a handler tests replace. A template that
    // cannot be read is reported. True when the designer was shown.
    static bool design(const QString &path, QWidget *parent = nullptr, const ReportData *sample = nullptr);
    using Handler = std::function<bool(const QString &path)>;
    static void setHandler(Handler handler);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void reject() override;

private:
    void buildUi();
    void rebuildTree();
    void showEditors();
    void objectEdited();
    void bandEdited();
    void pageEdited();
    void markModified();
    void refreshPreview();
    void treeSelectionChanged();
    QString objectLabel(const Report::ReportObject &o) const;
    void fillFieldList();

    Report::ReportTemplate m_template;
    ReportData m_sample;
    QString m_path;
    bool m_modified = false;
    bool m_updating = false;
    int m_band = -1;
    int m_object = -1;

    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_editors = nullptr;
    QLabel *m_preview = nullptr;
    // page
    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_pageWidth = nullptr;
    QDoubleSpinBox *m_pageHeight = nullptr;
    QCheckBox *m_landscape = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    // band
    QComboBox *m_bandType = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QSpinBox *m_bandColumns = nullptr;
    // object
    QLabel *m_kind = nullptr;
    QDoubleSpinBox *m_geometry[4] = {};
    QLineEdit *m_text = nullptr;
    QComboBox *m_field = nullptr;
    QComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QComboBox *m_align = nullptr;
    QLineEdit *m_format = nullptr;
    QCheckBox *m_frame = nullptr;
    QCheckBox *m_wrap = nullptr;
    QDoubleSpinBox *m_lineWidth = nullptr;
    QComboBox *m_barcodeType = nullptr;
    QCheckBox *m_showText = nullptr;
};
