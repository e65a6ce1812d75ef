/*
 * Holds one document in memory, header fields in a map and lines in a DocumentLines, and runs its
 * load, new-number, save, approval and delete against the database. Each write runs in one
 * Transaction and starts by re-reading what is stored under the number in a single statement
 * (readStored) to catch another session's change, approval or use of the number. m_loadedSh
 * records the approval flag as last read, and every write compares it with the stored one. A stamp
 * of the inserted line keys (m_savedLines) lets an approval skip rewriting lines that the
 * preceding save left in place. Subclass hooks (validate, lineRule, applyEffects, approvalRefusal
 * and others) are called at fixed points along these paths.
 */
#include "rules/documents/documentrecord.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodslookup.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/numbering.h"
#include "core/rights.h"
#include "core/schema.h"
#include "core/textutil.h"
#include "rules/documents/ruleoutcome.h"

#include <QSqlField>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral("提示");

// Column names of a schema table in upper case, the form every header and line lookup here
// compares against; an unknown or empty table name gives an empty list, so no header field exists
// for it.
QStringList tableColumns(const QString &table)
{
    QStringList out;
    if (const Schema::Table *t = Schema::table(table)) {
        for (const auto &c : t->columns)
            out << c.name.toUpper();
    }
    return out;
}

// A stored approval flag; an empty one counts as not approved.
QString approvalFlag(const QVariant &stored)
{
    const QString sh = stored.toString();
    return sh.isEmpty() ? QStringLiteral("F") : sh;
}

// Builds a positional insert, for example table T with columns A,B gives "insert into T (A,B)
// values (?,?)"; values must be bound in the same column order.
QString insertSql(const QString &table, const QStringList &columns)
{
    const QStringList marks(columns.size(), QStringLiteral("?"));
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

QString conflictText()
{
    return QStringLiteral("单据已被其他用户修改，请重新打开单据！");
}

} // namespace

DocumentRecord::DocumentRecord(TDM_CS &dm, DocumentKind kind, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_kind(std::move(kind))
    , m_headerColumns(tableColumns(m_kind.headerTable))
    , m_lines(tableColumns(m_kind.lineTable), this)
{
    // The line's id is taken before the virtual hook runs because the hook may insert or remove
    // lines and shift rows; the row is then found again by id, and a line that went (rowOf below
    // zero) is not checked.
    connect(&m_lines, &DocumentLines::lineFieldChanged, this, [this](int row, const QString &field) {
        m_modified = true;
        const DocumentLines::LineId id = m_lines.lineId(row);
        lineFieldChanged(row, field);
        // A change the kind refused itself said why already.
        if (const int at = m_lines.rowOf(id); at >= 0 && !m_lines.changeRefused(at))
            lineAccepted(at, field);
    });
    connect(&m_lines, &DocumentLines::lineRestored, this, [this] { recomputeTotals(); });
    // Only a change that leaves pending edits marks the document modified; the totals are
    // recomputed either way.
    connect(&m_lines, &DocumentLines::linesChanged, this, [this] {
        if (m_lines.hasPendingChanges())
            m_modified = true;
        recomputeTotals();
    });
}

bool DocumentRecord::hasHeaderField(const QString &field) const
{
    return m_headerColumns.contains(field.toUpper());
}

QVariant DocumentRecord::header(const QString &field) const
{
    return m_header.value(field.toUpper());
}

// Fields the header table lacks are dropped silently, so a kind without RQ or SH can still call
// the shared defaults; the signal carries the upper-case name.
void DocumentRecord::setHeaderQuietly(const QString &field, const QVariant &value)
{
    if (!hasHeaderField(field))
        return;
    m_header.insert(field.toUpper(), value);
    emit headerChanged(field.toUpper());
}

bool DocumentRecord::editableWhenApproved(const QString &field) const
{
    static const QStringList fields{QStringLiteral("RQ"), QStringLiteral("JBR"), QStringLiteral("BZ")};
    return fields.contains(field.toUpper());
}

bool DocumentRecord::headerFieldOpen(const QString &field) const
{
    return hasHeaderField(field) && (!isApproved() || editableWhenApproved(field));
}

// Refused when no document is open or the field is locked by approval; writing the value it
// already holds returns true without marking anything modified.
bool DocumentRecord::setHeader(const QString &field, const QVariant &value)
{
    if (!m_open || !headerFieldOpen(field))
        return false;
    if (m_header.value(field.toUpper()) == value)
        return true;
    setHeaderQuietly(field, value);
    m_modified = true;
    m_headerEdited = true;
    return true;
}

// Unlike setHeader it does not require an open document and marks neither m_modified nor
// m_headerEdited.
bool DocumentRecord::assignHeader(const QString &field, const QVariant &value)
{
    if (!headerFieldOpen(field))
        return false;
    setHeaderQuietly(field, value);
    return true;
}

// All state of the previous document is reset before reading, so a failed read cannot leave parts
// of it behind; m_loading stays true while the stored header is being placed.
bool DocumentRecord::load(const QString &number)
{
    if (number.isEmpty())
        return false;
    m_number = number;
    m_drawnNumber = false;
    m_open = true;
    m_loading = true;
    m_header.clear();
    m_headerStored = false;
    m_headerEdited = false;
    m_loadedSh = QStringLiteral("F");
    m_savedLines.reset();
    try {
        // Lines are read in the database's insertion order so they show in the order they were
        // written; header-only kinds skip the line query.
        if (!m_kind.lineTable.isEmpty())
            m_lines.reset(m_dm.db().rows(QStringLiteral("select * from %1 where ID=? order by %2")
                                              .arg(m_kind.lineTable, m_dm.db().insertionOrder()),
                                          {number}));
        const auto rows = m_dm.db().rows(QStringLiteral("select * from %1 where ID=?").arg(m_kind.headerTable), {number});
        if (!rows.isEmpty()) {
            const QSqlRecord &r = rows.first();
            for (int i = 0; i < r.count(); ++i)
                m_header.insert(r.fieldName(i).toUpper(), r.value(i));
            m_headerStored = true;
            // The flag as stored at this read is what later saves and approvals compare against to
            // detect another program's change.
            m_loadedSh = approvalFlag(r.value(QStringLiteral("SH")));
        }
    } catch (const DbError &e) {
        m_loading = false;
        close();
        RuleOutcome::readFailed(e).showFailure(Caption);
        return false;
    }
    // ID is set even when no header row exists, so a number loaded as new still carries its own ID
    // on its first insert.
    m_header.insert(QStringLiteral("ID"), number);
    m_newNumber = loadsAsNew();
    if (m_newNumber)
        initNewHeader();
    // Loading a stored document puts it into editing; an untouched new one closes quietly.
    m_modified = loadingMarksModified() && m_headerStored && !m_newNumber;
    m_lines.setReadOnly(isApproved());
    recomputeTotals();
    m_loading = false;
    emit loaded();
    emit approvalStateChanged(isApproved());
    return true;
}

// For kinds with lines, a number counts as new when it has no lines or its first line's
// storedLineField is empty; header-only kinds go by whether a header row was read.
bool DocumentRecord::loadsAsNew() const
{
    if (m_kind.lineTable.isEmpty())
        return !m_headerStored;
    return m_lines.isEmpty()
           || (!m_kind.storedLineField.isEmpty() && m_lines.value(0, m_kind.storedLineField).toString().isEmpty());
}

void DocumentRecord::initNewHeader()
{
    setHeaderQuietly(QStringLiteral("RQ"), Clock::today());
    if (m_kind.hasApproval)
        setHeaderQuietly(QStringLiteral("SH"), QStringLiteral("F"));
}

// Emits loaded() so views clear along with the state; the lines are emptied after the header.
void DocumentRecord::close()
{
    m_open = false;
    m_number.clear();
    m_header.clear();
    m_headerStored = false;
    m_newNumber = false;
    m_drawnNumber = false;
    m_modified = false;
    m_headerEdited = false;
    m_loadedSh = QStringLiteral("F");
    m_savedLines.reset();
    m_lines.clear();
    emit loaded();
}

// load() clears m_drawnNumber, so it is set only after the defaults; save() relies on it to know
// that the number may be drawn again if another till saved it first.
bool DocumentRecord::newDocument()
{
    const QString number = m_dm.GetNextBillNo(m_kind.typeCode);
    if (number.isEmpty() || !load(number))
        return false;
    applyDefaults();
    // Also when the defaults stepped past a used number: no one typed it.
    m_drawnNumber = true;
    fillHandlers();
    // The defaults are the document's, not the user's.
    m_headerEdited = false;
    return true;
}

// Fills the handler list with every employee name in insertion order, then puts the current user's
// name into JBR and ZDR; when the user has no employee row, a message is shown and both fields
// keep their values.
void DocumentRecord::fillHandlers()
{
    if (!hasHeaderField(QStringLiteral("JBR")) && !hasHeaderField(QStringLiteral("ZDR")))
        return;
    m_handlers.clear();
    try {
        const auto employees =
            m_dm.db().rows(QStringLiteral("select MC from BM_YG order by %1").arg(m_dm.db().insertionOrder()));
        for (const auto &e : employees)
            m_handlers << e.value(0).toString();
        const QVariant me = m_dm.db().scalar(QStringLiteral("select MC from BM_YG where BM=?"), {m_dm.CurrentUserCode});
        if (!me.isValid()) {
            Messages::information(QStringLiteral("请在“基础资料-员工资料”中输入至少一个有姓名的员工"), Caption);
            return;
        }
        setHeaderQuietly(QStringLiteral("JBR"), me.toString());
        setHeaderQuietly(QStringLiteral("ZDR"), me.toString());
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure(Caption);
    }
}

// The first check that fails decides the message: an empty partner name or code (kinds with no
// such field leave its name empty and skip it), then a missing line list when the kind sets
// noLinesText.
QString DocumentRecord::validate() const
{
    // Supplier documents check their supplier with the customer text too.
    for (const QString &field : {m_kind.partnerNameField, m_kind.partnerCodeField}) {
        if (!field.isEmpty() && header(field).toString().isEmpty())
            return QStringLiteral("请输入客户编码和姓名!");
    }
    if (!m_kind.noLinesText.isEmpty() && m_lines.isEmpty())
        return m_kind.noLinesText;
    return {};
}

// Sets *exists, which must not be null, from whether a header row is stored; with no row the flag
// returned is empty, and callers decide what that means.
QString DocumentRecord::storedApprovalFlag(const Database &db, bool *exists) const
{
    const auto rows = db.rows(QStringLiteral("select SH from %1 where ID=?").arg(m_kind.headerTable), {m_number});
    *exists = !rows.isEmpty();
    if (rows.isEmpty())
        return {};
    return approvalFlag(rows.first().value(0));
}

// The placeholders appear in this order: the stored_lines subquery, then the line-stamp cross
// join, then the header join, and values are appended in the same order. The single-row dummy
// source o makes the left join return one row even when no header is stored, with NULL header
// columns and stored_header 0.
DocumentRecord::Stored DocumentRecord::readStored(const Database &db, bool withLineStamp) const
{
    // One row whether or not the header is stored: a round trip to the server counts.
    QString sql = QStringLiteral("select h.*, case when h.ID is null then 0 else 1 end as stored_header");
    QVariantList values;
    // The stamp is read only when asked and a committed save left one, since it is only ever
    // compared with m_savedLines.
    const bool stamped = withLineStamp && m_savedLines && !m_kind.lineTable.isEmpty();
    if (!m_kind.lineTable.isEmpty()) {
        sql += QStringLiteral(", case when exists (select 1 from %1 where ID=?) then 1 else 0 end as stored_lines")
                   .arg(m_kind.lineTable);
        values << m_number;
    }
    if (stamped)
        sql += QStringLiteral(", l.line_count, l.first_line, l.last_line");
    sql += QStringLiteral(" from (select 1 as one) o");
    if (stamped) {
        sql += QStringLiteral(" cross join (select count(*) as line_count, min(%1) as first_line, max(%1) as last_line "
                              "from %2 where ID=?) l")
                   .arg(db.insertionOrder(), m_kind.lineTable);
        values << m_number;
    }
    sql += QStringLiteral(" left join %1 h on h.ID=?").arg(m_kind.headerTable);
    values << m_number;
    Stored out;
    QSqlRecord row = db.rows(sql, values).value(0);
    out.exists = row.value(QStringLiteral("stored_header")).toInt() == 1;
    out.hasLines = row.value(QStringLiteral("stored_lines")).toInt() == 1;
    if (stamped)
        out.lines = LineStamp{row.value(QStringLiteral("line_count")).toLongLong(),
                              row.value(QStringLiteral("first_line")).toLongLong(),
                              row.value(QStringLiteral("last_line")).toLongLong()};
    // The helper columns are removed so that out.header holds only the header table's own columns.
    for (const char *extra : {"stored_header", "stored_lines", "line_count", "first_line", "last_line"}) {
        if (const int at = row.indexOf(QLatin1String(extra)); at >= 0)
            row.remove(at);
    }
    out.header = row;
    return out;
}

// Two cases: a header stored on the server for a document not yet stored here, or, for a number
// loaded as new in a kind with lines, lines already stored under it.
bool DocumentRecord::numberTaken(const Stored &stored) const
{
    if (!m_headerStored && stored.exists)
        return true;
    return m_newNumber && !m_kind.lineTable.isEmpty() && stored.hasLines;
}

// The saved-line stamp belongs to the old number and is dropped; line IDs change quietly so no
// field-change handling or modification mark follows.
void DocumentRecord::renumber(const QString &number)
{
    m_number = number;
    m_savedLines.reset();
    m_header.insert(QStringLiteral("ID"), number);
    if (m_lines.columns().contains(QStringLiteral("ID"))) {
        for (int row = 0; row < m_lines.count(); ++row)
            m_lines.setValueQuietly(row, QStringLiteral("ID"), number);
    }
}

// Checks run before anything is queued: a taken number, an invalid date, then a stored flag
// differing from m_loadedSh (a missing header counts as F). Any failure throws DbError, and the
// caller's transaction decides what is kept.
void DocumentRecord::writeDocument(Database &db, const Stored *known, const QString &flag, bool keepSavedLines)
{
    m_writtenLines.reset();
    const QString table = m_kind.headerTable;
    const Stored stored = known ? *known : readStored(db);
    // A number first saved here must not be one that another document took meanwhile.
    if (numberTaken(stored))
        throw DbError(conflictText());
    if (const QString problem = dateProblem(); !problem.isEmpty())
        throw DbError(problem);
    const bool exists = stored.exists;
    // Another program approved, cancelled or deleted it since it was read here.
    if (m_kind.hasApproval
        && (exists ? approvalFlag(stored.header.value(QStringLiteral("SH"))) : QStringLiteral("F")) != m_loadedSh)
        throw DbError(conflictText());
    // A flag is written only for kinds with approval, when the caller gives one and the header
    // table has SH.
    const bool writesFlag = m_kind.hasApproval && !flag.isEmpty() && m_headerColumns.contains(QStringLiteral("SH"));
    // An approved document's effects stand on its stored lines and locked fields.
    const bool approved = m_kind.hasApproval && isApproved();

    m_header.insert(QStringLiteral("ID"), m_number);
    QStringList names;
    QVariantList values;
    // On an approved document only the fields still editable after approval are written, so its
    // locked values and stored lines stay as approved.
    for (const QString &c : m_headerColumns) {
        if (c == QLatin1String("SH") && m_kind.hasApproval)
            continue; // only an approval writes the flag
        if (approved && !editableWhenApproved(c))
            continue;
        names << c;
        values << m_header.value(c);
    }
    if (writesFlag) {
        names << QStringLiteral("SH");
        values << flag;
    }
    // Nothing here needs the writes' results: they travel with the next statement.
    if (exists) {
        QStringList sets;
        for (const QString &n : names)
            sets << n + QStringLiteral("=?");
        values << m_number;
        db.queue(QStringLiteral("update %1 set %2 where ID=?").arg(table, sets.join(QLatin1Char(','))), values);
    } else {
        // A first insert without an explicit flag stores F, so the row never starts with an empty
        // approval flag.
        if (!writesFlag && m_kind.hasApproval && m_headerColumns.contains(QStringLiteral("SH"))) {
            names << QStringLiteral("SH");
            values << QStringLiteral("F");
        }
        db.queue(insertSql(table, names), values);
    }

    // Header-only kinds and approved documents write no lines.
    if (m_kind.lineTable.isEmpty() || approved)
        return;
    // Lines this program has just saved, unchanged here and still what is stored, stand.
    if (keepSavedLines && m_savedLines && stored.lines == m_savedLines && !m_lines.hasPendingChanges()) {
        m_writtenLines = m_savedLines;
        return;
    }
    // Lines are rewritten in the order the window shows them.
    db.queue(QStringLiteral("delete from %1 where ID=?").arg(m_kind.lineTable), {m_number});
    const QStringList &cols = m_lines.columns();
    QVector<QVariantList> rows;
    rows.reserve(m_lines.count());
    for (int row = 0; row < m_lines.count(); ++row) {
        QVariantList lineValues;
        lineValues.reserve(cols.size());
        for (const QString &c : cols)
            lineValues << (c == QLatin1String("ID") ? QVariant(m_number) : m_lines.value(row, c));
        rows << lineValues;
    }
    QVector<qint64> made;
    db.insertRows(m_kind.lineTable, cols, rows, &made);
    // A stamp only where the keys made are all there is between the first and the last.
    if (made.size() == rows.size()) {
        const auto [first, last] = std::minmax_element(made.cbegin(), made.cend());
        if (made.isEmpty())
            m_writtenLines = LineStamp{};
        else if (*last - *first + 1 == made.size())
            m_writtenLines = LineStamp{made.size(), *first, *last};
    }
}

bool DocumentRecord::save()
{
    // Checks run in this order before any transaction opens: an open document with a number, the
    // date, the kind's validate(), then totals beyond the decimal range.
    if (!m_open || m_number.isEmpty()) {
        Messages::information(QStringLiteral("单号不能为空，请先新增单据！"), Caption);
        return false;
    }
    QString problem = dateProblem();
    if (problem.isEmpty())
        problem = validate();
    if (problem.isEmpty() && m_totalsOutOfRange)
        problem = Decimal::RangeError::text();
    if (!problem.isEmpty()) {
        Messages::information(problem, Caption);
        return false;
    }
    // The number as drawn is kept so a failed save can go back to it after a renumbering inside
    // the transaction.
    const QString drawn = m_number;
    try {
        Transaction tx(m_dm.db());
        Stored stored = readStored(m_dm.db());
        // Another till on the same login drew the same number and saved first: the write lock
        // held here lets this one draw the next free number, which no other till can take now.
        if (m_drawnNumber && m_newNumber && numberTaken(stored)) {
            const BillNumbering numbering(m_dm.db(), m_dm.CurrentUserCode, m_dm.ShortBillNoMode == QLatin1String("T"));
            const BillNumbering::Draw draw = numbering.next(m_kind.typeCode);
            if (draw.status != BillNumbering::Status::Ok)
                throw DbError(draw.message);
            renumber(draw.number);
            stored = readStored(m_dm.db());
        }
        writeDocument(m_dm.db(), &stored);
        // An approved document's lines are not written again: they stand as approved.
        if (!isApproved())
            checkStoredLines(m_dm.db());
        if (m_newNumber)
            m_dm.CommitBillNo(m_kind.typeCode, m_number);
        tx.commit();
        // The stamp becomes the saved one only after the commit succeeds; on failure it is dropped
        // so no later approval keeps lines on a stamp from a write that was not committed.
        m_savedLines = m_writtenLines;
    } catch (const DbError &e) {
        m_savedLines.reset();
        // A number drawn inside the failed transaction is given up, and the document returns to
        // the one the user saw.
        if (m_number != drawn)
            renumber(drawn);
        // A commit whose outcome the server could not be asked about is no failure to report.
        Messages::information((e.outcomeUnknown() ? QString() : QStringLiteral("保存失败！")) + e.text(), Caption);
        return false;
    }
    if (m_number != drawn)
        emit numberChanged(m_number);
    m_headerStored = true;
    m_newNumber = false;
    m_drawnNumber = false;
    m_modified = false;
    m_headerEdited = false;
    m_lines.markSaved();
    return true;
}

// Only a QDate variant that is invalid fails; a missing or null RQ passes, as does a kind without
// RQ.
QString DocumentRecord::dateProblem() const
{
    // A date box that shows no date hands over an invalid one: the document is not saved with the
    // date it held before.
    const QVariant day = header(QStringLiteral("RQ"));
    if (hasHeaderField(QStringLiteral("RQ")) && day.typeId() == QMetaType::QDate && !day.toDate().isValid())
        return TextUtil::InvalidDateText;
    return {};
}

void DocumentRecord::applyEffects(Database &, bool)
{
}

QString DocumentRecord::approvalRefusal(const Database &, bool) const
{
    return {};
}

// Order: rights check for a cancellation, an outside save (always before approval, before a
// cancellation only when the kind asks), then one transaction that re-reads the stored flag, asks
// for a refusal, applies effects and writes the header with the new flag.
bool DocumentRecord::setApproved(bool approve)
{
    if (!m_open || !m_kind.hasApproval)
        return false;
    // The right is read from the employee row at this moment, not from the login.
    if (!approve && m_kind.cancelNeedsRight && !Rights::granted(m_dm, Rights::CancelApproval, Rights::Copy::Now)) {
        Messages::information(QStringLiteral("您没有权限取消审核，请联系管理员！"), Caption);
        return false;
    }
    if ((approve || m_kind.cancelSavesFirst) && !save())
        return false;
    const QString operation = approve ? m_kind.approveWord : QStringLiteral("取消审核");
    const QString flag = approve ? QStringLiteral("T") : QStringLiteral("F");
    QString refusal;
    try {
        Transaction tx(m_dm.db());
        // What the save before it left is kept only on an approval (a cancellation writes no lines).
        const Stored stored = readStored(m_dm.db(), approve);
        const QString sh = approvalFlag(stored.header.value(QStringLiteral("SH")));
        // Fails with the conflict text when the header is gone, another program changed the flag
        // since this read, or the flag already has the target value (for example a second approval
        // of an approved document).
        if (!stored.exists || sh != m_loadedSh || sh == flag)
            throw DbError(conflictText());
        m_storedHeader = stored.header;
        refusal = approvalRefusal(m_dm.db(), approve);
        // A refusal leaves the transaction uncommitted and writes nothing, so the document stays
        // as stored.
        if (refusal.isEmpty()) {
            applyEffects(m_dm.db(), approve);
            // The flag goes with the header the nested save writes; the lines the save before it
            // wrote stand unless something rewrote them since.
            writeDocument(m_dm.db(), &stored, flag, true);
            if (approve)
                checkStoredLines(m_dm.db());
            tx.commit();
            m_savedLines = m_writtenLines;
        }
        // The stored header is only valid during the hooks called inside the transaction and is
        // cleared on every path out of it.
        m_storedHeader = QSqlRecord();
    } catch (const DbError &e) {
        m_storedHeader = QSqlRecord();
        m_savedLines.reset();
        Messages::warning((e.outcomeUnknown() ? QString() : operation + QStringLiteral("失败！")) + e.text(),
                          m_kind.approvalCaption);
        return false;
    }
    if (!refusal.isEmpty()) {
        Messages::information(refusal, Caption);
        return false;
    }
    // In-memory state changes only after the commit: flag, modified marks, and lines read-only
    // exactly while approved.
    m_loadedSh = flag;
    m_header.insert(QStringLiteral("SH"), flag);
    m_modified = false;
    m_headerEdited = false;
    m_lines.markSaved();
    m_lines.setReadOnly(approve);
    approvalCommitted(approve);
    showApprovalSuccess(operation, approve);
    // An exception from afterApproval is shown but does not change the result; the approval is
    // already committed.
    try {
        afterApproval(approve);
    } catch (const std::exception &e) {
        Messages::error(QString::fromUtf8(e.what()), Caption);
    }
    return true;
}

// The kind decides whether listeners refresh before or after the success message; either way
// approvalStateChanged is emitted exactly once.
void DocumentRecord::showApprovalSuccess(const QString &operation, bool approved)
{
    if (m_kind.refreshesBeforeApprovalMessage)
        emit approvalStateChanged(approved);
    Messages::plain(operation + QStringLiteral("成功！"), m_kind.approvalCaption);
    if (!m_kind.refreshesBeforeApprovalMessage)
        emit approvalStateChanged(approved);
}

// A delete is refused when either the stored flag or the flag read here is T; header and lines
// then go in one transaction, and on success the document closes.
bool DocumentRecord::remove()
{
    if (m_number.isEmpty())
        return false;
    bool refused = false;
    try {
        Transaction tx(m_dm.db());
        bool exists = false;
        const QString sh = m_kind.hasApproval ? storedApprovalFlag(m_dm.db(), &exists) : QString();
        if (m_kind.hasApproval && (sh == QLatin1String("T") || isApproved())) {
            refused = true;
        } else {
            m_dm.db().execute(QStringLiteral("delete from %1 where ID=?").arg(m_kind.headerTable), {m_number});
            if (!m_kind.lineTable.isEmpty())
                m_dm.db().execute(QStringLiteral("delete from %1 where ID=?").arg(m_kind.lineTable), {m_number});
            tx.commit();
        }
    } catch (const DbError &e) {
        Messages::error(e.text(), Caption);
        return false;
    }
    if (refused) {
        Messages::information(m_kind.deleteRefusedText, Caption);
        return false;
    }
    Messages::plain(QStringLiteral("删除成功!"), Caption);
    close();
    return true;
}

// A number with no stored header counts as not approved (F); the lines' read-only state and
// listeners follow whatever flag stands afterwards.
bool DocumentRecord::refreshApprovalState()
{
    if (m_number.isEmpty() || !m_kind.hasApproval)
        return false;
    try {
        bool exists = false;
        const QString sh = storedApprovalFlag(m_dm.db(), &exists);
        m_loadedSh = exists ? sh : QStringLiteral("F");
    } catch (const DbError &e) {
        // The flag as last read stands; the save's own check still guards the document.
        RuleOutcome::readFailed(e).showFailure(Caption);
    }
    m_lines.setReadOnly(isApproved());
    emit approvalStateChanged(isApproved());
    return isApproved();
}

void DocumentRecord::lineFieldChanged(int, const QString &)
{
    recomputeTotals();
}

// A change to the amount field first fits the unit price so the amount can stand. On a problem, a
// refused goods code restores or drops its line, and any other field takes back its change; false
// tells the caller the change did not stand.
bool DocumentRecord::lineAccepted(int row, const QString &field)
{
    const std::optional<LineRule> rule = lineRule();
    if (!rule)
        return true;
    if (field == rule->amount.field)
        fitPriceToAmount(row);
    const QString problem = lineProblem(row);
    if (problem.isEmpty())
        return true;
    Messages::information(problem, Caption);
    if (field == QLatin1String("SPBM"))
        dropRefusedGoods(row);
    else
        m_lines.refuseChange(row);
    return false;
}

QString DocumentRecord::lineProblem(int row) const
{
    const std::optional<LineRule> rule = lineRule();
    return rule ? rule->lineProblem(m_lines.line(row), row + 1) : QString();
}

// Leaves the price unchanged when the current price already agrees with amount and quantity, when
// priceFor gives no price, or when the price would be out of range; lineAccepted's check then
// refuses the amount.
void DocumentRecord::fitPriceToAmount(int row)
{
    const std::optional<LineRule> rule = lineRule();
    if (!rule || rule->amount.field.isEmpty())
        return;
    const auto number = [&](const QString &field) { return Database::toNumber(m_lines.value(row, field)); };
    const double amount = number(rule->amount.field);
    const double quantity = number(rule->quantity.field);
    if (rule->amountAgrees(number(rule->price.field), quantity, amount))
        return;
    try {
        if (const std::optional<double> price = rule->priceFor(amount, quantity))
            m_lines.setValueQuietly(row, rule->price.field, *price);
    } catch (const Decimal::RangeError &) {
        // No price stands for it: the check that follows refuses the amount.
    }
}

// The code is restored when the line had one before; a line that had none, or whose change cannot
// be taken back, is removed.
void DocumentRecord::dropRefusedGoods(int row)
{
    if (m_lines.valueBeforeChange(row, QStringLiteral("SPBM")).toString().isEmpty() || !m_lines.refuseChange(row))
        m_lines.removeLine(row);
    emit goodsRefused();
}

// Runs on the server's rows under the current number and throws DbError through to the caller's
// transaction; kinds with no rule or no line table skip it.
void DocumentRecord::checkStoredLines(const Database &db) const
{
    if (const std::optional<LineRule> rule = lineRule(); rule && !m_kind.lineTable.isEmpty())
        rule->checkStored(db, m_kind.lineTable, m_number);
}

// Header-only kinds and a closed document have no totals; the signal follows every recomputation,
// including during load.
void DocumentRecord::recomputeTotals()
{
    if (m_kind.lineTable.isEmpty() || !m_open)
        return;
    sumLineTotals();
    emit totalsChanged();
}

// The flag is cleared first so each recomputation reflects only the current lines; sums are
// written only where both the header total and the line column exist.
void DocumentRecord::sumLineTotals()
{
    m_totalsOutOfRange = false;
    if (m_kind.lineTable.isEmpty() || !m_open)
        return;
    const struct
    {
        const char *header;
        const char *line;
    } totals[] = {{"ZJE", "JE"}, {"ZSL", "SL"}, {"ZML", "ML"}};
    for (const auto &t : totals) {
        if (!hasHeaderField(QLatin1String(t.header)) || !m_lines.columns().contains(QLatin1String(t.line)))
            continue;
        try {
            m_header.insert(QLatin1String(t.header), m_lines.sum(QLatin1String(t.line)));
        } catch (const Decimal::RangeError &) {
            // Lines each within the range can add up beyond it; the save refuses such a total.
            m_header.insert(QLatin1String(t.header), QVariant());
            m_totalsOutOfRange = true;
        }
    }
}

bool DocumentRecord::entrySetsQuantity(const QString &text, bool hasCurrentLine, double currentQuantity)
{
    // A quantity typed with a Chinese input method's full-width digits counts as well.
    const QString digits = TextUtil::HalfWidthNumberText(text);
    // For example, text "5" on a current line whose quantity is exactly 1 gives true, while "101",
    // "0.5" when the line's quantity is 2, or no current line gives false.
    double quantity = 0;
    return hasCurrentLine && TextUtil::IsNumericText(digits)
           && TextUtil::ParseTypedNumber(digits, TextUtil::NumberBox::Quantity, &quantity)
           && Decimal::compare(quantity, 101) < 0 && Decimal::equal(currentQuantity, 1);
}

// Asks for at most two matches; quickEntry only needs to tell none, one and several apart.
QVector<QSqlRecord> DocumentRecord::searchGoods(const QString &text)
{
    return GoodsLookup::findGoods(m_dm.db(), text, 2);
}

// The line's ID is set quietly, and the goods code is set through setValue so the kind's
// field-change handling fills the rest of the line.
void DocumentRecord::startLineFromGoods(int row, const QSqlRecord &goods)
{
    m_lines.setValueQuietly(row, QStringLiteral("ID"), m_number);
    m_lines.setValue(row, QStringLiteral("SPBM"), goods.value(QStringLiteral("BM")));
}

// Order of attempts: the quantity shortcut, the kind's own reading of the text, then the goods
// search. Two or more matches return the chooser list without adding a line; exactly one inserts a
// line at the current row, or at the top when there is none.
DocumentRecord::EntryResult DocumentRecord::quickEntry(const QString &text, int currentRow, bool allowQuantity)
{
    EntryResult result;
    if (!m_open || isApproved())
        return result;
    const bool hasCurrent = currentRow >= 0 && currentRow < m_lines.count();
    if (allowQuantity && entrySetsQuantity(text, hasCurrent, hasCurrent ? Database::toNumber(m_lines.value(currentRow, QStringLiteral("SL"))) : 0)) {
        double quantity = 0;
        TextUtil::ParseTypedNumber(text, TextUtil::NumberBox::Quantity, &quantity);
        m_lines.setValue(currentRow, QStringLiteral("SL"), quantity);
        result.outcome = EntryOutcome::QuantitySet;
        result.row = currentRow;
        return result;
    }
    DocumentLines::LineId started = 0;
    try {
        if (enterBeforeSearch(text, currentRow, result))
            return result;
        const QVector<QSqlRecord> found = searchGoods(text);
        if (found.size() >= 2) {
            result.outcome = EntryOutcome::Chooser;
            result.matches = found;
            return result;
        }
        if (found.isEmpty()) {
            Messages::information(goodsNotFoundText(), Caption);
            result.outcome = EntryOutcome::NotFound;
            return result;
        }
        const int row = m_lines.insertLine(hasCurrent ? currentRow : 0);
        started = m_lines.lineId(row);
        startLineFromGoods(row, found.first());
        // A fill that refuses the goods removes its line and says why itself.
        result.row = m_lines.rowOf(started);
        result.outcome = result.row >= 0 ? EntryOutcome::LineAdded : EntryOutcome::NotFound;
    } catch (const DbError &e) {
        m_lines.removeLine(m_lines.rowOf(started));
        RuleOutcome::readFailed(e).showFailure(Caption);
        result = EntryResult{EntryOutcome::NotFound, -1, {}};
    }
    return result;
}

// Only the trailing serial changes, and it wraps within its width. For example, a five-digit
// serial 99999 plus 1 gives (100000 % 100000) = 00000, and 00000 minus 1 gives ((-1 % 100000) +
// 100000) % 100000 = 99999.
bool DocumentRecord::stepNumber(const QString &number, int delta, bool shortMode, QString *result)
{
    const int width = shortMode ? 4 : 5;
    const QString serial = number.right(width);
    bool ok = serial.size() == width;
    for (const QChar c : serial)
        ok = ok && c.isDigit();
    if (!ok) {
        Messages::error(QStringLiteral("“%1”不是有效的单号！").arg(number), Caption);
        return false;
    }
    const qint64 next = serial.toLongLong() + delta;
    const qint64 modulus = shortMode ? 10000 : 100000;
    // Adding the modulus before the second remainder keeps a negative result from C++'s % in the
    // range 0 to modulus - 1.
    const qint64 wrapped = ((next % modulus) + modulus) % modulus;
    *result = number.left(number.size() - width) + QString::number(wrapped).rightJustified(width, QLatin1Char('0'));
    return true;
}
