/*
 * Edits a report template in a dialog with three panes: a tree listing the page, each band and
 * each band's objects; a stack of three editor pages (page, band, object) for the selected node;
 * and a scaled preview image that renders the template with sample data. The selection is kept as
 * the indexes m_band and m_object, where -1 means the page or band level, and every tree item
 * carries the same pair in two data roles. Every structural change rebuilds the tree and then
 * refills the editors. Editor signals write straight back into m_template, and the m_updating flag
 * stops the editors' own refill from echoing back as edits. Each edit sets m_modified and
 * re-renders the preview, reject() offers to save, and the static design() can be replaced by a
 * handler installed with setHandler.
 */
#include "ui/report/reportdesigner.h"

#include "core/messages.h"
#include "core/report/barcode.h"
#include "core/report/reportengine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Report;

namespace {

// Function-local static, so the handler exists from its first use; when it is set, design() hands
// it the path instead of opening a dialog.
ReportDesigner::Handler &designHandler()
{
    static ReportDesigner::Handler h;
    return h;
}

// Tree items keep the band index in BandRole and the object index in ObjectRole. Band items and
// the page item store -1 as their object; the page item stores PageBand as its band, which
// treeSelectionChanged maps back to m_band -1.
constexpr int BandRole = Qt::UserRole;
constexpr int ObjectRole = Qt::UserRole + 1;
constexpr int PageBand = -2;

// Length field in millimetres with one decimal, ranging from 0 to max; the form layout that
// receives it takes ownership.
QDoubleSpinBox *millimetres(double max = 2000)
{
    auto *s = new QDoubleSpinBox;
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(1);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

// Used for a new dialog and for a path with no file: one 15 mm title band holding a 190×12 mm
// centred bold 16 pt text showing the [company.GSMC] field.
ReportTemplate blankTemplate()
{
    ReportTemplate t;
    Band title;
    title.type = BandType::Title;
    title.height = 15;
    ReportObject o;
    o.rect = QRectF(0, 0, 190, 12);
    o.text = QStringLiteral("[company.GSMC]");
    o.font.size = 16;
    o.font.bold = true;
    o.align = Qt::AlignHCenter | Qt::AlignVCenter;
    title.objects.append(o);
    t.bands.append(title);
    return t;
}

// The index order matters: showEditors maps an alignment to 0, 1 or 2, and objectEdited maps it
// back through the same left, centre, right order.
const char *alignCaptions[] = {"左对齐", "居中", "右对齐"};

} // namespace

ReportDesigner::ReportDesigner(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("报表设计"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    buildUi();
    // setTemplate must run after buildUi because it fills the editors; the flag is then cleared so
    // a fresh dialog closes without asking to save.
    setTemplate(blankTemplate());
    m_modified = false;
}

void ReportDesigner::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Toolbar buttons are not auto-default, so Enter pressed in an editor field does not click one
    // of them.
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("保存"), [this] {
        QString error;
        if (save(&error))
            Messages::information(QStringLiteral("保存成功！"));
        else
            Messages::warning(QStringLiteral("保存失败！") + error);
    });
    // The menu offers every type from allBandTypes; addBand then slots the new band into type
    // order.
    auto *addBandButton = new QToolButton;
    addBandButton->setText(QStringLiteral("添加区域"));
    addBandButton->setPopupMode(QToolButton::InstantPopup);
    auto *bandMenu = new QMenu(addBandButton);
    for (BandType type : allBandTypes())
        bandMenu->addAction(bandTypeCaption(type), this, [this, type] { addBand(type); });
    addBandButton->setMenu(bandMenu);
    bar->addWidget(addBandButton);
    // One button per object kind; addObject warns and adds nothing while no band is selected.
    for (ObjectKind kind : {ObjectKind::Text, ObjectKind::Line, ObjectKind::Frame, ObjectKind::Picture,
                            ObjectKind::Barcode})
        button(QStringLiteral("添加") + objectKindCaption(kind), [this, kind] { addObject(kind); });
    button(QStringLiteral("复制"), [this] { duplicateObject(); });
    button(QStringLiteral("删除"), [this] { removeCurrent(); });
    bar->addStretch();
    button(QStringLiteral("关闭"), [this] { close(); });
    root->addLayout(bar);

    auto *splitter = new QSplitter;
    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(220);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &ReportDesigner::treeSelectionChanged);
    splitter->addWidget(m_tree);

    // Page order in the stack is fixed: 0 page, 1 band, 2 object; showEditors switches by these
    // indexes.
    m_editors = new QStackedWidget;
    // Page
    {
        auto *w = new QWidget;
        auto *f = new QFormLayout(w);
        m_paper = new QComboBox;
        m_paper->addItems(PageSetup::paperNames());
        f->addRow(QStringLiteral("纸张"), m_paper);
        m_pageWidth = millimetres();
        m_pageHeight = millimetres();
        f->addRow(QStringLiteral("宽度"), m_pageWidth);
        f->addRow(QStringLiteral("高度"), m_pageHeight);
        m_landscape = new QCheckBox(QStringLiteral("横向"));
        f->addRow(QString(), m_landscape);
        // m_margins indexes 0 to 3 are left, top, right, bottom, the same order showEditors and
        // pageEdited use.
        const char *names[] = {"左边距", "上边距", "右边距", "下边距"};
        for (int i = 0; i < 4; ++i) {
            m_margins[i] = millimetres(200);
            f->addRow(QString::fromUtf8(names[i]), m_margins[i]);
            connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, &ReportDesigner::pageEdited);
        }
        connect(m_paper, &QComboBox::currentTextChanged, this, &ReportDesigner::pageEdited);
        connect(m_pageWidth, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::pageEdited);
        connect(m_pageHeight, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::pageEdited);
        connect(m_landscape, &QCheckBox::toggled, this, &ReportDesigner::pageEdited);
        m_editors->addWidget(w);
    }
    // Band
    {
        auto *w = new QWidget;
        auto *f = new QFormLayout(w);
        m_bandType = new QComboBox;
        for (BandType type : allBandTypes())
            m_bandType->addItem(bandTypeCaption(type), int(type));
        f->addRow(QStringLiteral("区域类型"), m_bandType);
        m_bandHeight = millimetres();
        f->addRow(QStringLiteral("高度"), m_bandHeight);
        m_bandColumns = new QSpinBox;
        m_bandColumns->setRange(1, 20);
        f->addRow(QStringLiteral("每行列数"), m_bandColumns);
        connect(m_bandType, &QComboBox::currentIndexChanged, this, &ReportDesigner::bandEdited);
        connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::bandEdited);
        connect(m_bandColumns, &QSpinBox::valueChanged, this, &ReportDesigner::bandEdited);
        m_editors->addWidget(w);
    }
    // Object
    {
        auto *w = new QWidget;
        auto *f = new QFormLayout(w);
        m_kind = new QLabel;
        f->addRow(QStringLiteral("对象"), m_kind);
        const char *names[] = {"左", "上", "宽", "高"};
        // Geometry indexes 0 to 3 are x, y, width, height; the object names give each spin box a
        // lookup name.
        const char *geometryNames[] = {"x", "y", "width", "height"};
        for (int i = 0; i < 4; ++i) {
            m_geometry[i] = millimetres();
            m_geometry[i]->setObjectName(QString::fromLatin1(geometryNames[i]));
            f->addRow(QString::fromUtf8(names[i]), m_geometry[i]);
            connect(m_geometry[i], &QDoubleSpinBox::valueChanged, this, &ReportDesigner::objectEdited);
        }
        m_text = new QLineEdit;
        m_text->setObjectName(QStringLiteral("text"));
        f->addRow(QStringLiteral("内容"), m_text);
        auto *fieldRow = new QHBoxLayout;
        m_field = new QComboBox;
        m_field->setEditable(true);
        m_field->setMinimumContentsLength(12);
        auto *insert = new QPushButton(QStringLiteral("插入字段"));
        insert->setAutoDefault(false);
        fieldRow->addWidget(m_field, 1);
        fieldRow->addWidget(insert);
        f->addRow(QStringLiteral("字段"), fieldRow);
        // Wraps the chosen name in brackets at the cursor, e.g. "DH" becomes "[DH]"; this fires
        // textChanged and so objectEdited. A blank name does nothing.
        connect(insert, &QPushButton::clicked, this, [this] {
            const QString name = m_field->currentText().trimmed();
            if (!name.isEmpty())
                m_text->insert(QLatin1Char('[') + name + QLatin1Char(']'));
        });
        m_fontFamily = new QComboBox;
        m_fontFamily->setEditable(true);
        m_fontFamily->addItems({QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"),
                                QStringLiteral("仿宋"), QStringLiteral("Arial"), QStringLiteral("Courier New")});
        f->addRow(QStringLiteral("字体"), m_fontFamily);
        m_fontSize = new QDoubleSpinBox;
        m_fontSize->setRange(1, 200);
        m_fontSize->setDecimals(1);
        f->addRow(QStringLiteral("字号"), m_fontSize);
        m_bold = new QCheckBox(QStringLiteral("粗体"));
        f->addRow(QString(), m_bold);
        m_align = new QComboBox;
        for (const char *a : alignCaptions)
            m_align->addItem(QString::fromUtf8(a));
        f->addRow(QStringLiteral("对齐"), m_align);
        m_format = new QLineEdit;
        m_format->setPlaceholderText(QStringLiteral("0.00 或 yyyy-MM-dd"));
        f->addRow(QStringLiteral("格式"), m_format);
        m_frame = new QCheckBox(QStringLiteral("边框"));
        f->addRow(QString(), m_frame);
        m_wrap = new QCheckBox(QStringLiteral("自动换行"));
        f->addRow(QString(), m_wrap);
        m_lineWidth = millimetres(10);
        m_lineWidth->setDecimals(2);
        m_lineWidth->setSingleStep(0.1);
        f->addRow(QStringLiteral("线宽"), m_lineWidth);
        m_barcodeType = new QComboBox;
        m_barcodeType->addItems(Barcode::typeNames());
        f->addRow(QStringLiteral("条码类型"), m_barcodeType);
        m_showText = new QCheckBox(QStringLiteral("显示条码文字"));
        f->addRow(QString(), m_showText);
        connect(m_text, &QLineEdit::textChanged, this, &ReportDesigner::objectEdited);
        connect(m_fontFamily, &QComboBox::currentTextChanged, this, &ReportDesigner::objectEdited);
        connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::objectEdited);
        connect(m_bold, &QCheckBox::toggled, this, &ReportDesigner::objectEdited);
        connect(m_align, &QComboBox::currentIndexChanged, this, &ReportDesigner::objectEdited);
        connect(m_format, &QLineEdit::textChanged, this, &ReportDesigner::objectEdited);
        connect(m_frame, &QCheckBox::toggled, this, &ReportDesigner::objectEdited);
        connect(m_wrap, &QCheckBox::toggled, this, &ReportDesigner::objectEdited);
        connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::objectEdited);
        connect(m_barcodeType, &QComboBox::currentTextChanged, this, &ReportDesigner::objectEdited);
        connect(m_showText, &QCheckBox::toggled, this, &ReportDesigner::objectEdited);
        m_editors->addWidget(w);
    }
    splitter->addWidget(m_editors);

    // After setWidget the label's parent is the scroll area's viewport, whose width previewImage
    // uses to pick the scale.
    auto *scroll = new QScrollArea;
    m_preview = new QLabel;
    m_preview->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(m_preview);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    splitter->addWidget(scroll);
    // Index 2 is the preview pane, so it takes any extra width.
    splitter->setStretchFactor(2, 1);
    root->addWidget(splitter, 1);
    resize(1200, 760);
}

// A missing file is not an error: the path opens on a blank template, which a later save writes to
// that path. If loading fails, the path, title and template stay as they were, and the reason is
// copied into error when error is non-null.
bool ReportDesigner::openFile(const QString &path, QString *error)
{
    ReportTemplate t;
    if (QFileInfo::exists(path)) {
        QString reason;
        if (!ReportTemplate::load(path, &t, &reason)) {
            if (error)
                *error = reason;
            return false;
        }
    } else {
        t = blankTemplate();
    }
    m_path = path;
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(path).fileName());
    setTemplate(t);
    m_modified = false;
    return true;
}

// Resets the selection before anything else, so no stale index points into the new band list; the
// field list reads m_template, so it has to be filled after the assignment.
void ReportDesigner::setTemplate(const ReportTemplate &tmpl)
{
    m_template = tmpl;
    m_band = -1;
    m_object = -1;
    fillFieldList();
    rebuildTree();
    selectPage();
    refreshPreview();
}

// Changes only the field names and the preview; the template and the modified flag stay as they
// are.
void ReportDesigner::setSampleData(const ReportData &data)
{
    m_sample = data;
    fillFieldList();
    refreshPreview();
}

// Order of names: built-ins, header keys with "header.", the first line's keys bare, company keys
// with "company.", variables bare, then expressions found in object texts. For example, a header
// key DH yields "header.DH". removeDuplicates drops names that occur twice, such as a line key
// that is also a variable. The typed text is put back after the refill.
void ReportDesigner::fillFieldList()
{
    QStringList names{QStringLiteral("PAGE"), QStringLiteral("PAGES"), QStringLiteral("DATE"),
                      QStringLiteral("TIME"), QStringLiteral("LINE"), QStringLiteral("COUNT")};
    auto add = [&](const QVariantMap &map, const QString &prefix) {
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            names << prefix + it.key();
    };
    add(m_sample.header, QStringLiteral("header."));
    if (!m_sample.lines.isEmpty())
        add(m_sample.lines.first(), QString());
    add(m_sample.company, QStringLiteral("company."));
    add(m_sample.variables, QString());
    // Names the template already uses come first to hand.
    for (const Band &b : m_template.bands)
        for (const ReportObject &o : b.objects)
            for (const QString &e : ExpressionContext::expressions(o.text))
                if (!names.contains(e))
                    names << e;
    names.removeDuplicates();
    const QString current = m_field->currentText();
    m_field->clear();
    m_field->addItems(names);
    m_field->setCurrentText(current);
}

// A text object reading "文本" is shown as its kind caption, a full-width colon and "文本"; an object
// without text shows the caption alone.
QString ReportDesigner::objectLabel(const ReportObject &o) const
{
    QString label = objectKindCaption(o.kind);
    if (!o.text.isEmpty())
        label += QStringLiteral("：") + o.text;
    return label;
}

// m_updating is set so the selection signals raised by clear() and setCurrentItem() leave m_band
// and m_object untouched.
void ReportDesigner::rebuildTree()
{
    m_updating = true;
    m_tree->clear();
    auto *page = new QTreeWidgetItem(m_tree, {QStringLiteral("页面")});
    page->setData(0, BandRole, PageBand);
    page->setData(0, ObjectRole, -1);
    for (int b = 0; b < m_template.bands.size(); ++b) {
        const Band &band = m_template.bands.at(b);
        auto *bandItem = new QTreeWidgetItem(
            m_tree, {QStringLiteral("%1（%2 mm）").arg(bandTypeCaption(band.type)).arg(band.height)});
        bandItem->setData(0, BandRole, b);
        bandItem->setData(0, ObjectRole, -1);
        for (int o = 0; o < band.objects.size(); ++o) {
            auto *item = new QTreeWidgetItem(bandItem, {objectLabel(band.objects.at(o))});
            item->setData(0, BandRole, b);
            item->setData(0, ObjectRole, o);
        }
    }
    m_tree->expandAll();
    // Put the selection back where it was.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const int b = (*it)->data(0, BandRole).toInt();
        const int o = (*it)->data(0, ObjectRole).toInt();
        // With m_band below 0 only the page item matches. A band item matches when m_object is -1,
        // because its ObjectRole is -1; an object item has to match both indexes.
        if ((m_band < 0 && b == PageBand) || (b == m_band && o == m_object)) {
            m_tree->setCurrentItem(*it);
            break;
        }
    }
    m_updating = false;
}

// A band item gives m_object -1, so showEditors picks the band page; the page item gives -1 for
// both, so it picks the page editor.
void ReportDesigner::treeSelectionChanged()
{
    if (m_updating)
        return;
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const int b = item->data(0, BandRole).toInt();
    m_band = b == PageBand ? -1 : b;
    m_object = item->data(0, ObjectRole).toInt();
    showEditors();
}

void ReportDesigner::selectPage()
{
    m_band = -1;
    m_object = -1;
    rebuildTree();
    showEditors();
}

// Indexes out of range are ignored; the selection stays as it was.
void ReportDesigner::selectBand(int band)
{
    if (band < 0 || band >= m_template.bands.size())
        return;
    m_band = band;
    m_object = -1;
    rebuildTree();
    showEditors();
}

void ReportDesigner::selectObject(int band, int object)
{
    if (band < 0 || band >= m_template.bands.size() || object < 0
        || object >= m_template.bands.at(band).objects.size())
        return;
    m_band = band;
    m_object = object;
    rebuildTree();
    showEditors();
}

// Points into the template's object list; appending, inserting or removing in bands or objects can
// invalidate it, so it is fetched again after each such change.
ReportObject *ReportDesigner::currentObjectPtr()
{
    if (m_band < 0 || m_band >= m_template.bands.size() || m_object < 0
        || m_object >= m_template.bands.at(m_band).objects.size())
        return nullptr;
    return &m_template.bands[m_band].objects[m_object];
}

// Fills the editors with m_updating set, so their value-changed signals do not write back into the
// model. Width and height can be edited only for the paper "Custom", and columns only for a Detail
// band.
void ReportDesigner::showEditors()
{
    m_updating = true;
    if (m_band < 0) {
        const PageSetup &p = m_template.page;
        m_editors->setCurrentIndex(0);
        m_paper->setCurrentText(p.paper);
        m_pageWidth->setValue(p.width);
        m_pageHeight->setValue(p.height);
        m_pageWidth->setEnabled(p.paper == QLatin1String("Custom"));
        m_pageHeight->setEnabled(p.paper == QLatin1String("Custom"));
        m_landscape->setChecked(p.landscape);
        m_margins[0]->setValue(p.marginLeft);
        m_margins[1]->setValue(p.marginTop);
        m_margins[2]->setValue(p.marginRight);
        m_margins[3]->setValue(p.marginBottom);
    } else if (m_object < 0) {
        const Band &b = m_template.bands.at(m_band);
        m_editors->setCurrentIndex(1);
        m_bandType->setCurrentIndex(m_bandType->findData(int(b.type)));
        m_bandHeight->setValue(b.height);
        m_bandColumns->setValue(b.columns);
        m_bandColumns->setEnabled(b.type == BandType::Detail);
    } else if (const ReportObject *o = currentObjectPtr()) {
        m_editors->setCurrentIndex(2);
        m_kind->setText(objectKindCaption(o->kind));
        const double g[4] = {o->rect.x(), o->rect.y(), o->rect.width(), o->rect.height()};
        for (int i = 0; i < 4; ++i)
            m_geometry[i]->setValue(g[i]);
        m_text->setText(o->text);
        m_fontFamily->setCurrentText(o->font.family);
        m_fontSize->setValue(o->font.size);
        m_bold->setChecked(o->font.bold);
        // AlignHCenter is tested first, then AlignRight. For example, AlignHCenter | AlignVCenter
        // gives index 1 and AlignRight | AlignTop gives 2; anything else gives left.
        m_align->setCurrentIndex(o->align & Qt::AlignHCenter ? 1 : o->align & Qt::AlignRight ? 2 : 0);
        m_format->setText(o->format);
        m_frame->setChecked(o->frame);
        m_wrap->setChecked(o->wordWrap);
        m_lineWidth->setValue(o->lineWidth);
        m_barcodeType->setCurrentText(o->barcodeType);
        m_showText->setChecked(o->showText);
        // A text object gets every field. A barcode gets content, font, barcode type and show
        // text. A picture gets content only. Lines and frames get geometry alone. Line width stays
        // enabled for every kind.
        const bool isText = o->kind == ObjectKind::Text;
        const bool hasFont = isText || o->kind == ObjectKind::Barcode;
        const bool hasContent = isText || o->kind == ObjectKind::Barcode || o->kind == ObjectKind::Picture;
        m_text->setEnabled(hasContent);
        m_field->setEnabled(hasContent);
        m_fontFamily->setEnabled(hasFont);
        m_fontSize->setEnabled(hasFont);
        m_bold->setEnabled(hasFont);
        m_align->setEnabled(isText);
        m_format->setEnabled(isText);
        m_frame->setEnabled(isText);
        m_wrap->setEnabled(isText);
        m_barcodeType->setEnabled(o->kind == ObjectKind::Barcode);
        m_showText->setEnabled(o->kind == ObjectKind::Barcode);
    }
    m_updating = false;
}

// Reads every object field back from the editors on any single change, then renames only the
// current tree item instead of rebuilding the tree.
void ReportDesigner::objectEdited()
{
    if (m_updating)
        return;
    ReportObject *o = currentObjectPtr();
    if (!o)
        return;
    o->rect = QRectF(m_geometry[0]->value(), m_geometry[1]->value(), m_geometry[2]->value(), m_geometry[3]->value());
    o->text = m_text->text();
    o->font.family = m_fontFamily->currentText();
    o->font.size = m_fontSize->value();
    o->font.bold = m_bold->isChecked();
    const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // Replaces only the horizontal bits and keeps the vertical ones. For example, AlignRight |
    // AlignVCenter with choice 1 becomes AlignHCenter | AlignVCenter. qBound turns an index of -1
    // into left.
    o->align = horizontal[qBound(0, m_align->currentIndex(), 2)] | (o->align & Qt::AlignVertical_Mask);
    o->format = m_format->text();
    o->frame = m_frame->isChecked();
    o->wordWrap = m_wrap->isChecked();
    o->lineWidth = m_lineWidth->value();
    o->barcodeType = m_barcodeType->currentText();
    o->showText = m_showText->isChecked();
    if (QTreeWidgetItem *item = m_tree->currentItem())
        item->setText(0, objectLabel(*o));
    markModified();
}

void ReportDesigner::bandEdited()
{
    // Applies only while a band itself is selected; with an object or the page selected, these
    // editors are hidden and their signals are ignored.
    if (m_updating || m_band < 0 || m_object >= 0)
        return;
    Band &b = m_template.bands[m_band];
    b.type = BandType(m_bandType->currentData().toInt());
    b.height = m_bandHeight->value();
    b.columns = m_bandColumns->value();
    m_bandColumns->setEnabled(b.type == BandType::Detail);
    if (QTreeWidgetItem *item = m_tree->currentItem())
        item->setText(0, QStringLiteral("%1（%2 mm）").arg(bandTypeCaption(b.type)).arg(b.height));
    markModified();
}

// For the paper "Custom" the size comes from the spin boxes. For a named paper it comes from
// PageSetup::paperSize and is pushed into the disabled spin boxes with m_updating set, so those
// setValue calls do not re-enter this slot.
void ReportDesigner::pageEdited()
{
    if (m_updating)
        return;
    PageSetup &p = m_template.page;
    p.paper = m_paper->currentText();
    const bool custom = p.paper == QLatin1String("Custom");
    if (custom) {
        p.width = m_pageWidth->value();
        p.height = m_pageHeight->value();
    } else {
        PageSetup::paperSize(p.paper, &p.width, &p.height);
        m_updating = true;
        m_pageWidth->setValue(p.width);
        m_pageHeight->setValue(p.height);
        m_updating = false;
    }
    m_pageWidth->setEnabled(custom);
    m_pageHeight->setEnabled(custom);
    p.landscape = m_landscape->isChecked();
    p.marginLeft = m_margins[0]->value();
    p.marginTop = m_margins[1]->value();
    p.marginRight = m_margins[2]->value();
    p.marginBottom = m_margins[3]->value();
    markModified();
}

// A title band starts 15 mm high and any other band 8 mm. The scan stops at the first band whose
// type value is greater, so the new band follows every band of its own or an earlier type. For
// example, types A, B, B, C plus a new B gives at = 3. The new band becomes the selection.
int ReportDesigner::addBand(BandType type)
{
    Band b;
    b.type = type;
    b.height = type == BandType::Title ? 15 : 8;
    // Bands print in their type's order, so keep the list in that order too.
    int at = 0;
    while (at < m_template.bands.size() && int(m_template.bands.at(at).type) <= int(type))
        ++at;
    m_template.bands.insert(at, b);
    m_band = at;
    m_object = -1;
    rebuildTree();
    showEditors();
    markModified();
    return at;
}

// Returns the new object's index, or -1 with a warning when no band is selected, including while
// the page is selected.
int ReportDesigner::addObject(ObjectKind kind)
{
    if (m_band < 0) {
        Messages::warning(QStringLiteral("请先选择一个区域！"));
        return -1;
    }
    Band &b = m_template.bands[m_band];
    ReportObject o;
    o.kind = kind;
    switch (kind) {
    case ObjectKind::Text:
        // The height is capped by the band: in a 4 mm band a new text is 30×4; in a 10 mm band it
        // is 30×6.
        o.rect = QRectF(0, 0, 30, qMin(6.0, b.height));
        o.text = QStringLiteral("文本");
        break;
    case ObjectKind::Line:
        // A line starts 50 mm wide with zero height; frames, pictures and barcodes start at the
        // full band height.
        o.rect = QRectF(0, 0, 50, 0);
        break;
    case ObjectKind::Frame:
        o.rect = QRectF(0, 0, 50, b.height);
        break;
    case ObjectKind::Picture:
        o.rect = QRectF(0, 0, 20, b.height);
        o.text = QStringLiteral("log.jpg");
        break;
    case ObjectKind::Barcode:
        o.rect = QRectF(0, 0, 40, b.height);
        o.text = QStringLiteral("[TXM]");
        o.barcodeType = QStringLiteral("CODE128");
        break;
    }
    b.objects.append(o);
    m_object = int(b.objects.size()) - 1;
    rebuildTree();
    showEditors();
    markModified();
    return m_object;
}

// Returns the copy's index, or -1 when no object is selected. The copy is taken before the append,
// because append may move the list o points into.
int ReportDesigner::duplicateObject()
{
    ReportObject *o = currentObjectPtr();
    if (!o)
        return -1;
    ReportObject copy = *o;
    // Shifts the copy right by its own width, e.g. a rect at (10, 0, 30, 6) gives a copy at (40,
    // 0, 30, 6), next to the source.
    copy.rect.translate(copy.rect.width(), 0);
    Band &b = m_template.bands[m_band];
    b.objects.append(copy);
    m_object = int(b.objects.size()) - 1;
    rebuildTree();
    showEditors();
    markModified();
    return m_object;
}

// Removing an object leaves its band selected, and removing a band leaves the page selected. With
// the page selected nothing is removed.
void ReportDesigner::removeCurrent()
{
    if (m_band < 0)
        return;
    if (m_object >= 0) {
        m_template.bands[m_band].objects.remove(m_object);
        m_object = -1;
    } else {
        m_template.bands.remove(m_band);
        m_band = -1;
    }
    rebuildTree();
    showEditors();
    markModified();
}

// Every edit path ends here, and the preview re-renders on each change, each keystroke included.
void ReportDesigner::markModified()
{
    m_modified = true;
    refreshPreview();
}

// Only page 0 is painted. The scale fits the paper width into the holder's width minus 24 px,
// clamped to 36–96 dpi, and falls back to 96 with no holder or zero paper width. For example, a
// 700 px holder and 210 mm paper give 676 / 8.27 ≈ 81.8 dpi, so A4 becomes about 676×956 px.
QImage ReportDesigner::previewImage() const
{
    const RenderedReport report = ReportEngine::render(m_template, m_sample, true);
    // Fit the page's width into the preview pane, at most at screen size.
    double dpi = 96;
    if (m_preview && m_preview->parentWidget() && report.paperMm.width() > 0)
        dpi = qBound(36.0, (m_preview->parentWidget()->width() - 24) / (report.paperMm.width() / 25.4), 96.0);
    const QSize size(qRound(report.paperMm.width() / 25.4 * dpi), qRound(report.paperMm.height() / 25.4 * dpi));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    report.paintPage(painter, 0);
    // The margins, so the printable area is seen.
    const PageSetup &p = m_template.page;
    painter.setPen(QPen(QColor(160, 160, 255), 1, Qt::DashLine));
    // k converts millimetres to pixels; the dashed rectangle is the paper less its four margins.
    const double k = dpi / 25.4;
    painter.drawRect(QRectF(p.marginLeft * k, p.marginTop * k,
                            (report.paperMm.width() - p.marginLeft - p.marginRight) * k,
                            (report.paperMm.height() - p.marginTop - p.marginBottom) * k));
    return image;
}

// The scale depends on the holder's width, so each resize renders again.
void ReportDesigner::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    refreshPreview();
}

// Skipped while the label does not exist yet.
void ReportDesigner::refreshPreview()
{
    if (m_preview)
        m_preview->setPixmap(QPixmap::fromImage(previewImage()));
}

// Needs a path set by openFile. On failure m_modified stays set, so closing asks again.
bool ReportDesigner::save(QString *error)
{
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有文件名");
        return false;
    }
    QString reason;
    if (!m_template.save(m_path, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    m_modified = false;
    return true;
}

void ReportDesigner::reject()
{
    // The close box, Esc and "关闭" all end here.
    if (m_modified) {
        // Cancel keeps the dialog open and No closes without saving. Yes closes only if the save
        // succeeds; otherwise a warning is shown and the dialog stays open.
        const Messages::Answer answer = Messages::question(QStringLiteral("当前还没有保存，是否现在保存？"),
                                                           Messages::DefaultCaption, Messages::Buttons::YesNoCancel);
        if (answer == Messages::Answer::Cancel)
            return;
        if (answer == Messages::Answer::Yes) {
            QString error;
            if (!save(&error)) {
                Messages::warning(QStringLiteral("保存失败！") + error);
                return;
            }
        }
    }
    QDialog::reject();
}

// With a handler set, its result is returned and no dialog opens. Otherwise the dialog runs
// modally and returns true whether or not it was saved; it returns false only when opening fails,
// after showing the error. Sample data is applied after opening, so the field list and preview use
// it.
bool ReportDesigner::design(const QString &path, QWidget *parent, const ReportData *sample)
{
    if (designHandler())
        return designHandler()(path);
    ReportDesigner designer(parent);
    QString error;
    if (!designer.openFile(path, &error)) {
        Messages::error(error);
        return false;
    }
    if (sample)
        designer.setSampleData(*sample);
    designer.exec();
    return true;
}

// An empty handler tests false in design(), which restores the dialog.
void ReportDesigner::setHandler(Handler handler) { designHandler() = std::move(handler); }
