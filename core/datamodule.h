#pragma once

#include "core/database.h"

#include <QString>

// Positions of the parts of a weighing-scale barcode, from [CZ] of the settings.
struct ScaleBarcodeLayout
{
    QString prefix;
    QString goodsCode;
    QString quantity;
    QString unitPrice;
    QString amount;
};

// The data module: both programs create one first and keep it for the whole run. It owns the
// connections to the shop database and the goods library, and the values that describe the
// logged-in user and the local configuration for the run.
class TDM_CS
{
public:
    TDM_CS();
    ~TDM_CS();
    TDM_CS(const TDM_CS &) = delete;
    TDM_CS &operator=(const TDM_CS &) = delete;

    Database &db() { return m_main; }
    const Database &db() const { return m_main; }
    Database &goodsLibrary() { return m_goods; }

    // The database file the settings select: [dbdz] Tdbdz when sfdz is "T", else data/data.mdb.
    static QString configuredDatabasePath();
    // The server of [pg]; when it is set it takes the place of the file.
    static ServerAddress configuredServer();
    // The same from a given settings file (the set-up tool's, another desktop's).
    static ServerAddress serverIn(const QString &settingsFile);
    // Closes and opens the main connection on the configured server or file and brings its
    // schema up to date (see SchemaUpgrade). False with the error text, the connection closed; a
    // database that is not one of ours (empty, not SQLite, without our tables) is refused.
    bool openMainDatabase(QString *error = nullptr);
    // Why a server database without our tables is not opened (nothing is written to it).
    static QString emptyServerText(const ServerAddress &server);
    // The line a server that does not answer adds to its reason.
    static inline const QString &ServerSettingsHint = Database::ServerSettingsHint;
    // Opens data/SP.mdb when it exists (GoodsLibraryOpen := "T"), otherwise closes it.
    void openGoodsLibrary();

    // [xsd] DDH into ShortBillNoMode (login, and the settings dialog after saving).
    void loadShortBillNoMode();
    // [xsd] TXSW into PriceFormat and PriceDecimals (main window creation).
    void loadPriceSettings();
    // The five [CZ] keys into ScaleBarcodeLayout.
    void loadScaleBarcodeLayout();
    // [xsd] tcqx1..3 into the drawer values, just before the drawer is opened.
    void loadDrawerSettings();

    // The number a new document of `type` shows ("XSD", "RKD"...), for CurrentUserCode in
    // ShortBillNoMode. Empty, after a message, when no number can be given (see BillNumbering).
    QString GetNextBillNo(const QString &type);
    // Confirms the number after the first save of a new document. Never shows a message: the
    // document is saved already, and a number not confirmed is still passed over when drawing.
    // True when the counter rose.
    bool CommitBillNo(const QString &type, const QString &number);

    // Opens the cash drawer with DrawerPort, DrawerBaud and DrawerCommand (see CashDrawer).
    // False when it could not; printer-port and setting errors have been shown.
    bool OpenCashDrawer();

    // When `code` exists in the master table, warns "您输入的编码已存在，请更改编码!" and answers true.
    bool CheckCodeInUse(const QString &table, const QString &code);

    // BM_JP lookup for the pinyin initials (empty when the character is not listed).
    QString pinyinOf(const QString &character) const;
    // Pinyin initials of a text, with BM_JP behind the code-range table.
    QString pinyinInitials(const QString &text) const;

    // Values held for the run.
    QString CurrentUserCode;
    QString CurrentUserName;
    QString CurrentUserRights;
    QString ShortBillNoMode = QStringLiteral("F");
    QString PriceFormat;
    int PriceDecimals = 2;
    ScaleBarcodeLayout ScaleBarcode;
    QString DrawerPort;
    QString DrawerBaud;
    QString DrawerCommand;
    QString PoleDisplayModel;
    QString PoleDisplayPort;
    QString GoodsLibraryOpen;
    QString BracketOpen = QStringLiteral("[");
    QString BracketClose = QStringLiteral("]");

private:
    Database m_main;
    Database m_goods;
};

// The one instance of the run (null before it is created and after it is freed).
extern TDM_CS *DM_CS;
