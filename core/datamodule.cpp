/*
 * Holds the program's two database connections, the shop's main database and the goods library,
 * and the settings-derived values that screens read from it; the constructor registers the object
 * in the global DM_CS. openMainDatabase decides from the settings between a server named in the
 * [pg] section and a database file, checks that what it opened is a shop database, and brings its
 * schema up to date. Bill numbering, code checks and pinyin lookups all run on the main
 * connection, so they need openMainDatabase to have succeeded first.
 */
#include "core/datamodule.h"

#include "core/cashdrawer.h"
#include "core/inifile.h"
#include "core/maintenance.h"
#include "core/messages.h"
#include "core/numbering.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/serialport.h"
#include "core/settings.h"
#include "core/textutil.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

// Set by each constructor to the newest instance and cleared only by that same instance's
// destructor, so destroying an older one leaves a newer one registered.
TDM_CS *DM_CS = nullptr;

namespace {
// Gives names such as "main-" followed by a fresh UUID, so two TDM_CS objects never share a
// QSqlDatabase connection name.
QString uniqueName(const char *role)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(role), QUuid::createUuid().toString(QUuid::WithoutBraces));
}
} // namespace

TDM_CS::TDM_CS()
    : m_main(uniqueName("main"))
    , m_goods(uniqueName("goods"))
{
    DM_CS = this;
}

TDM_CS::~TDM_CS()
{
    if (DM_CS == this)
        DM_CS = nullptr;
}

QString TDM_CS::configuredDatabasePath()
{
    if (Settings::value(Settings::UseDatabasePath) == QLatin1String("T"))
        return Paths::normalize(Settings::value(Settings::DatabasePath));
    return Paths::mainDatabase();
}

ServerAddress TDM_CS::configuredServer()
{
    return serverIn(Settings::file());
}

ServerAddress TDM_CS::serverIn(const QString &settingsFile)
{
    // Every key of [pg]: the address, libpq's options, and any other, which is refused when
    // connecting rather than dropped.
    const IniFile ini(settingsFile);
    const QString section = QLatin1String(Settings::ServerHost.section);
    ServerAddress a;
    QSet<QString> seen;
    // Keys are compared in lower case: "Host" and "host" count as one key, and the first value
    // read is kept.
    for (const QString &key : ini.keys(section)) {
        // A key written twice counts once, with the first value, as reading one key gives it.
        if (seen.contains(key.toLower()))
            continue;
        seen.insert(key.toLower());
        const QString value = ini.value(section, key);
        // Only the password keeps its surrounding spaces, since they may belong to it; every other
        // value is trimmed.
        a.set(key, key.compare(QLatin1String(Settings::ServerPassword.name), Qt::CaseInsensitive) == 0 ? value : value.trimmed());
    }
    return a;
}

QString TDM_CS::emptyServerText(const ServerAddress &server)
{
    return QStringLiteral("%1 上还没有本系统的数据表：请先运行 talvoro_server create（新建）或 talvoro_server copy（复制数据库文件）。")
        .arg(server.describe());
}

bool TDM_CS::openMainDatabase(QString *error)
{
    // The order matters: the settings problem is checked first, and the leftover compaction is
    // removed only after open() holds the file's share.
    m_main.close();
    // Not the defaults' database in place of the one the lost settings named.
    if (const QString problem = Settings::fileProblem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    const ServerAddress server = configuredServer();
    // On a server this is the server's description rather than a path; it appears only in
    // messages.
    const QString path = server.isSet() ? server.describe() : configuredDatabasePath();
    if (server.isSet() && !m_main.openServer(server, error)) {
        // The driver's reason is technical English; say where the address comes from. A database
        // refused once connected (a newer version) needs no address hint.
        if (error && error->startsWith(QStringLiteral("无法连接")))
            *error += QLatin1Char('\n') + ServerSettingsHint;
        return false;
    }
    // What an interrupted backup, restore or compact of an earlier run left behind.
    if (!server.isSet())
        Maintenance::removeAbandonedScratch(QFileInfo(path).absolutePath());
    // The backup folder's leftovers are cleared for both engines, but the database folder's only
    // for a file.
    Maintenance::removeAbandonedScratch(Paths::resolve(QStringLiteral("\\backup")));
    if (!server.isSet()) {
        if (!m_main.open(path, error))
            return false;
        // With the file's share held no compact runs: what one a crash cut short left goes.
        Maintenance::removeAbandonedCompaction(path);
    }
    QString problem;
    try {
        // A DbError raised here is reported as "not a shop database" with its text, not thrown on.
        if (!Schema::isShopDatabase(m_main))
            problem = server.isSet() ? emptyServerText(server) : QStringLiteral("不是本系统的数据库文件：%1").arg(path);
    } catch (const DbError &e) {
        problem = QStringLiteral("不是本系统的数据库文件：%1（%2）").arg(path, e.text());
    }
    // The upgrade runs only when the check found no problem; if the upgrade fails, its own error
    // text is kept, because problem is empty and does not overwrite it.
    if (problem.isEmpty() && SchemaUpgrade::upgrade(m_main, error))
        return true;
    m_main.close();
    if (error && !problem.isEmpty())
        *error = problem;
    return false;
}

void TDM_CS::openGoodsLibrary()
{
    // The goods library is optional: GoodsLibraryOpen becomes "T" only when the file exists and
    // opens, and it stays empty otherwise.
    m_goods.close();
    GoodsLibraryOpen.clear();
    const QString path = Paths::goodsLibrary();
    if (QFileInfo::exists(path) && m_goods.open(path))
        GoodsLibraryOpen = QStringLiteral("T");
}

void TDM_CS::loadShortBillNoMode()
{
    ShortBillNoMode = Settings::value(Settings::ShortBillNumbers);
}

void TDM_CS::loadPriceSettings()
{
    const QString txsw = Settings::value(Settings::PriceDecimals);
    if (txsw == QLatin1String("2"))
        PriceFormat = QStringLiteral("#0.00");
    else if (txsw == QLatin1String("3"))
        PriceFormat = QStringLiteral("#0.000");
    else if (txsw == QLatin1String("1"))
        PriceFormat = QStringLiteral("#0.0");
    else
        PriceFormat.clear();
    bool ok = false;
    const int n = txsw.trimmed().toInt(&ok);
    // The format and the decimals are worked out separately. For "3", the format is "#0.000" and
    // the decimals are 3. For "5", the format is empty and the decimals are 5. For " 2", the
    // format is empty, because only an exact match sets it, and the decimals are 2 after trimming.
    // Text that is not a number gives an empty format and 2 decimals.
    PriceDecimals = ok ? n : 2;
}

void TDM_CS::loadScaleBarcodeLayout()
{
    ScaleBarcode.prefix = Settings::value(Settings::ScalePrefix);
    ScaleBarcode.goodsCode = Settings::value(Settings::ScaleGoodsCode);
    ScaleBarcode.quantity = Settings::value(Settings::ScaleWeight);
    ScaleBarcode.unitPrice = Settings::value(Settings::ScaleUnitPrice);
    ScaleBarcode.amount = Settings::value(Settings::ScaleAmount);
}

void TDM_CS::loadDrawerSettings()
{
    DrawerPort = Settings::value(Settings::DrawerPort);
    DrawerBaud = Settings::value(Settings::DrawerBaud);
    DrawerCommand = Settings::value(Settings::DrawerCommand);
}

QString TDM_CS::GetNextBillNo(const QString &type)
{
    // A new BillNumbering is built for each call, with the current user and the short-number mode
    // read when the call is made.
    const BillNumbering numbering(m_main, CurrentUserCode, ShortBillNoMode == QLatin1String("T"));
    try {
        const BillNumbering::Draw draw = numbering.next(type);
        if (draw.status != BillNumbering::Status::Ok)
            Messages::warning(draw.message);
        return draw.number;
    } catch (const DbError &e) {
        // A database failure is shown to the user, and an empty number is returned.
        Messages::error(QStringLiteral("生成单号失败！") + e.text());
        return {};
    }
}

bool TDM_CS::CommitBillNo(const QString &type, const QString &number)
{
    const BillNumbering numbering(m_main, CurrentUserCode, ShortBillNoMode == QLatin1String("T"));
    try {
        return numbering.commit(type, number);
    } catch (const DbError &e) {
        // A failed commit is only logged, never shown, and the caller sees false.
        qWarning().noquote() << "CommitBillNo" << type << number << e.text();
        return false;
    }
}

bool TDM_CS::OpenCashDrawer()
{
    ComPort com;
    return CashDrawer::open(DrawerPort, DrawerBaud, DrawerCommand, com);
}

bool TDM_CS::CheckCodeInUse(const QString &table, const QString &code)
{
    // The table's name comes from the schema, never from the caller's text, so only a known table
    // reaches the SQL; an unknown table throws.
    const Schema::Table *t = Schema::table(table);
    if (!t)
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    if (!m_main.exists(QStringLiteral("select BM, MC from %1 where BM=?").arg(t->name), {code}))
        return false;
    Messages::warning(QStringLiteral("您输入的编码已存在，请更改编码!"), QStringLiteral("提示："));
    return true;
}

QString TDM_CS::pinyinOf(const QString &character) const
{
    // When there is no row, the result is an empty string, because an invalid QVariant converts to
    // empty text.
    return m_main.scalar(QStringLiteral("select jp from BM_JP where mc=?"), {character}).toString();
}

QString TDM_CS::pinyinInitials(const QString &text) const
{
    // Each character is looked up on the main database through pinyinOf, one statement per
    // character.
    return TextUtil::GetPinyinInitials(text, [this](const QString &c) { return pinyinOf(c); });
}
