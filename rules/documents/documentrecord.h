#pragma once

#include "core/documentkinds.h"
#include "rules/documents/documentlines.h"
#include "rules/documents/linerule.h"

#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class Database;
class TDM_CS;

// One document as a window shows it: the header, the lines held in memory, and the shared rules
// for loading, numbering, saving, approving, cancelling and deleting. Document kinds derive from
// it and add their checks, line arithmetic and effects on stock and accounts. No widgets.
class DocumentRecord : public QObject
{
    Q_OBJECT
public:
    DocumentRecord(TDM_CS &dm, DocumentKind kind, QObject *parent = nullptr);

    const DocumentKind &kind() const { return m_kind; }
    TDM_CS &dm() const { return m_dm; }

    // Loads a number: its header (a new one when none is stored) and its lines. Empty: nothing.
    // A number that cannot be read is not shown half loaded: "读取数据失败！" + the reason, the
    // document closes and the result is false.
    bool load(const QString &number);
    // Draws the next number and loads it as a new document with its defaults. False when no
    // number could be drawn.
    bool newDocument();
    // Empties the window's document (after a delete).
    void close();

    bool isOpen() const { return m_open; }
    QString number() const { return m_number; }
    bool isNewNumber() const { return m_newNumber; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // Whether the user changed lines or header since the document was loaded, made or saved.
    // Unlike isModified(), loading a stored document alone does not count.
    bool hasUserEdits() const { return m_headerEdited || m_lines.hasPendingChanges(); }
    // The approval flag as it was stored when the document was last read.
    bool isApproved() const { return m_loadedSh == QLatin1String("T"); }

    QVariant header(const QString &field) const;
    // Sets a header field; a user's change marks the document modified. An approved document
    // takes only the fields that stay editable after approval; false when the field is refused.
    bool setHeader(const QString &field, const QVariant &value);
    // Sets a header field without marking the document modified (forms whose own rules decide
    // when the document counts as changed). Refused like setHeader on an approved document.
    bool assignHeader(const QString &field, const QVariant &value);
    const QVariantMap &headerValues() const { return m_header; }

    DocumentLines &lines() { return m_lines; }
    const DocumentLines &lines() const { return m_lines; }

    // Employee names for the handler box, filled by newDocument().
    const QStringList &handlers() const { return m_handlers; }

    // Checks (a date box showing no date and a total beyond the amount range included), then
    // writes header and lines in one transaction. Shows the check's message or "保存失败！" + the
    // reason; the lines stay in memory either way. On an approved document only the header fields that stay editable are
    // written, never the lines or the flag.
    // A number drawn by newDocument() that another till saved meanwhile (two tills on one login)
    // is drawn again inside the save's transaction; the document takes it (numberChanged()). A
    // number typed or stepped to that is taken is refused.
    bool save();
    // Approves (true) or cancels the approval (false): saves (a cancel only when the kind says
    // so), then runs the effects, the save and the flag in one transaction. After the commit:
    // "审核通过成功！" / "取消审核成功！" and the approval-state refresh, in the kind's order, then
    // afterApproval(). A failure inside shows "审核通过失败！" + its text and changes nothing.
    bool setApproved(bool approve);
    // Deletes header and lines in one transaction, unless the document is approved (then the
    // kind's refusal text).
    bool remove();
    // Re-reads the stored approval flag; returns true when the document is approved.
    bool refreshApprovalState();

    // Quick goods entry of the goods documents.
    enum class EntryOutcome { Ignored, QuantitySet, Chooser, LineAdded, NotFound };
    struct EntryResult
    {
        EntryOutcome outcome = EntryOutcome::Ignored;
        int row = -1;                   // the line set or added
        QVector<QSqlRecord> matches;    // for the chooser
    };
    // A code handed over by another window (a goods just added) is searched without the quantity
    // shortcut: `allowQuantity` false.
    EntryResult quickEntry(const QString &text, int currentRow, bool allowQuantity = true);
    // A typed number below 101 sets the current line's quantity when that is exactly 1.
    static bool entrySetsQuantity(const QString &text, bool hasCurrentLine, double currentQuantity);

    // Ctrl+Up / Ctrl+Down: the serial at the end of the number, one up or down, keeping its width
    // (five digits, four in short-number mode). False with a message when it is not a number.
    static bool stepNumber(const QString &number, int delta, bool shortMode, QString *result);


signals:
    void loaded();
    // The save gave the document another number (see save()).
    void numberChanged(const QString &number);
    void approvalStateChanged(bool approved);
    void headerChanged(const QString &field);
    void totalsChanged();
    // A goods code was refused on a line: the line took back its code, or went.
    void goodsRefused();

protected:
    // The check before a save: an empty text lets it go on. By default the kind's partner
    // fields and its text for no lines.
    virtual QString validate() const;
    // Whether a loaded number counts as new. By default: its first line lacks the kind's stored
    // line field (no lines at all included); header-only kinds: no header row is stored.
    virtual bool loadsAsNew() const;
    // Header values of a number that loads as new.
    virtual void initNewHeader();
    // Defaults of a document made with "新增".
    virtual void applyDefaults() {}
    // Whether loading a stored document counts as an unsaved change (it puts the header into
    // editing on the goods and money documents).
    virtual bool loadingMarksModified() const { return true; }
    // Effects of an approval (approve true) or of its cancellation on stock and accounts, inside
    // the approval's transaction. Throw DbError to stop with its text.
    virtual void applyEffects(Database &db, bool approve);
    // Runs after an approval (true) or a cancellation (false) has been committed and its success
    // shown: printing, the cash drawer, a new document. It cannot undo the approval; an exception
    // it throws is shown as an error after the success message.
    virtual void afterApproval(bool approved) { Q_UNUSED(approved) }
    // A reason to refuse the approval (approve true) or its cancellation, read inside its
    // transaction once the stored flag is checked; empty lets it go on. The text is shown as it
    // stands and nothing changes.
    virtual QString approvalRefusal(const Database &db, bool approve) const;
    // Right after the commit, before the success message: for what the effects collected and
    // must not show while the transaction is open (negative-stock warnings).
    virtual void approvalCommitted(bool approved) { Q_UNUSED(approved) }
    // Header fields that stay editable on an approved document and that its save writes.
    virtual bool editableWhenApproved(const QString &field) const;
    // A line field changed: recompute the line and the totals.
    virtual void lineFieldChanged(int row, const QString &field);
    // What the kind's lines must hold (prices, amount against price and quantity): checked on
    // each line as its rules left it after a change, and on the stored rows at save and approval.
    // Nothing: the kind has no priced lines.
    virtual std::optional<LineRule> lineRule() const { return std::nullopt; }
    // After an amount given for the line (typed, or a scale label's) that its unit price cannot
    // stand for: the unit price the amount and quantity give.
    void fitPriceToAmount(int row);
    // The line whose goods code was just refused (the caller said why): it takes back the code it
    // had with all its figures; a line that had none (just started) goes.
    void dropRefusedGoods(int row);
    // The line rule's verdict on the line at `row` as it stands; empty when sound.
    QString lineProblem(int row) const;
    // Header totals from the lines (ZJE, ZSL, ZML where the header has them).
    virtual void recomputeTotals();
    // Quick entry hooks for goods documents. The search gives two rows at most, in any order:
    // enough to tell none, one and several apart (the chooser lists them itself).
    virtual QVector<QSqlRecord> searchGoods(const QString &text);
    virtual void startLineFromGoods(int row, const QSqlRecord &goods);
    virtual QString goodsNotFoundText() const { return QStringLiteral("您输入的编码不存在！"); }
    // A text the document reads itself before the goods search (the sales document's scale
    // labels): true when it took the entry, with the outcome in `result`.
    virtual bool enterBeforeSearch(const QString &text, int currentRow, EntryResult &result)
    {
        Q_UNUSED(text) Q_UNUSED(currentRow) Q_UNUSED(result)
        return false;
    }

    bool hasHeaderField(const QString &field) const;
    // Whether load() is running: the stored header is what it shows, not totals of the lines.
    bool isLoading() const { return m_loading; }
    // ZJE, ZSL and ZML from the lines, where the header has them; recomputeTotals() without
    // its signal.
    void sumLineTotals();
    void setHeaderQuietly(const QString &field, const QVariant &value);
    // The stored header as the approval's transaction read it, for approvalRefusal() and
    // applyEffects(); empty outside them.
    const QSqlRecord &storedHeader() const { return m_storedHeader; }

private:
    // Lines as a save wrote them on the server: how many, and the first and last of their
    // insertion-order keys, every key between them theirs. Every write of lines deletes and
    // inserts, so while the stored lines answer to it, nothing has rewritten them since.
    struct LineStamp
    {
        qsizetype count = 0;
        qint64 first = 0;
        qint64 last = 0;
        bool operator==(const LineStamp &) const = default;
    };
    // What is stored under the number, read in one statement (with the lines' stamp when asked
    // and the last save left one).
    struct Stored
    {
        bool exists = false;   // a header row
        QSqlRecord header;     // its columns (NULLs when there is none)
        bool hasLines = false; // lines are stored
        std::optional<LineStamp> lines; // when asked for, and the last save left a stamp
    };
    Stored readStored(const Database &db, bool withLineStamp = false) const;
    // Writes header and lines (with the approval flag `flag` when given); part of save() and of
    // the approval. `known`: what the caller's transaction read already. `keepSavedLines`: lines
    // unchanged since a save that is still what is stored are not written again. Throws DbError.
    void writeDocument(Database &db, const Stored *known = nullptr, const QString &flag = {},
                       bool keepSavedLines = false);
    QString storedApprovalFlag(const Database &db, bool *exists) const;
    // TextUtil::InvalidDateText while RQ holds an invalid date (its box shows none), else empty.
    QString dateProblem() const;
    // The line rule on the line at `row` after a change of `field`; false (and the change taken
    // back, with the reason shown) when the line breaks it.
    bool lineAccepted(int row, const QString &field);
    // The line rule on the stored lines, inside the caller's transaction. Throws DbError.
    void checkStoredLines(const Database &db) const;
    // Whether another document holds this one's number, which is not stored as this one yet.
    bool numberTaken(const Stored &stored) const;
    void renumber(const QString &number);
    bool headerFieldOpen(const QString &field) const;
    void showApprovalSuccess(const QString &operation, bool approved);
    void fillHandlers();

    TDM_CS &m_dm;
    DocumentKind m_kind;
    QStringList m_headerColumns;
    DocumentLines m_lines;
    QVariantMap m_header;
    QStringList m_handlers;
    QString m_number;
    QString m_loadedSh = QStringLiteral("F");
    bool m_open = false;
    bool m_loading = false;
    bool m_headerStored = false;
    bool m_newNumber = false;
    bool m_drawnNumber = false; // the number came from newDocument(), not typed
    bool m_modified = false;
    bool m_headerEdited = false;
    bool m_totalsOutOfRange = false;
    QSqlRecord m_storedHeader;
    std::optional<LineStamp> m_savedLines;   // by the last committed write of the lines
    std::optional<LineStamp> m_writtenLines; // by the write under way, until its commit
};
