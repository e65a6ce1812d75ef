#pragma once

#include <QDateEdit>

// The 日期 box of every document header. A date is typed as "yyyy-MM-dd" text and taken only
// when it exists: a text that is no date ("2026-02-30", "2026-13-01", half typed) stays as it was
// typed, never turned into another date, and leaving the box with it says "请输入正确的日期！"
// and brings the focus back. While it shows no date it reports an invalid date (dateChanged
// with QDate()), which the document's save refuses, so a saved document holds the date shown.
class DocumentDateBox : public QDateEdit
{
    Q_OBJECT
public:
    explicit DocumentDateBox(QWidget *parent = nullptr);

    // Shows a document header's date: the stored date, today when there is none. While the header
    // holds the invalid date this box handed over, the text typed stays.
    void showDate(const QVariant &stored);
    // Whether the box shows a date that exists.
    bool holdsDate() const;

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void textTyped();
    void complain();

    bool m_showsNoDate = false;
};
