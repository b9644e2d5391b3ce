#include "tools/admin/admincommands.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/attachmentverify.h"
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/base/audittrail.h"
#include "recorder/localisation/clipboardrows.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/passwordhash.h"
#include "shared/settingsstore.h"
#include "tools/admin/adminsupport.h"
#include "tools/admin/centralcommands.h"
#include "tools/admin/readingauthorizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <openssl/rand.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The delivered translation table, in the clipboard format of the language editor, replaces
// the table "Translate" (one transaction). nullopt when the file cannot be read or its first
// line is not a row.
std::optional<int> fillTranslate(Database& db, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ClipboardRows::importTable(db, QString::fromUtf8(file.readAll()));
}

int loadTranslations(AdminContext& ctx, const QStringList& args)
{
    if (args.size() > 1) {
        ctx.err << "translations: at most one file\n";
        return 2;
    }
    const QString path =
        args.isEmpty() ? dataFolder(ctx) + QStringLiteral("translate.tsv") : args.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.err << "translations: cannot read " << path << "\n";
        return 1;
    }
    const QString text = QString::fromUtf8(file.readAll());
    Database db(QStringLiteral("CalvetraDatabase"), loadKey(ctx));
    db.open(mainDatabasePath(ctx), Database::OpenMode::ExistingOnly);
    std::optional<int> rows;
    const bool stored =
        changeWithAuditRow(db, AuditAction::Translations, QFileInfo(path).absoluteFilePath(), [&] {
            rows = ClipboardRows::importTable(db, text);
            return rows.has_value();
        });
    if (!rows) {
        ctx.err << "translations: " << path
                << " is not a translation table (its first line is no id, TAB, texts); "
                   "nothing was changed\n";
        return 2;
    }
    if (!stored) {
        ctx.err << "translations: the audit row could not be stored; nothing was changed\n";
        return 3;
    }
    ctx.out << "loaded " << *rows << " translation rows into " << mainDatabasePath(ctx) << "\n";
    return 0;
}

int init(AdminContext& ctx, const QStringList& args)
{
    QString adminName = QStringLiteral("Administrator");
    QString passwordFile;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--admin" && i + 1 < args.size())
            adminName = args[++i];
        else if (args[i] == u"--password-file" && i + 1 < args.size())
            passwordFile = args[++i];
        else {
            ctx.err << "init: unknown argument " << args[i] << "\n";
            return 2;
        }
    }
    const QString path = mainDatabasePath(ctx);
    if (QFileInfo::exists(path)) {
        ctx.err << "init: " << path << " exists already; nothing was changed\n";
        return 3;
    }
    const QString password =
        passwordFile.isEmpty() ? generatedPassword() : readPasswordFile(ctx, passwordFile);

    QDir().mkpath(dataFolder(ctx));
    // A program folder without a database password gets one of its own here, on the machine
    // it runs on: an installed package carries none.
    bool madePassword = false;
    const DatabaseKey key =
        DatabaseKey::derive(DatabasePassword::ensure(dataFolder(ctx), &madePassword));
    if (madePassword)
        ctx.out << "made a database password for this program folder in " << dataFolder(ctx)
                << DatabasePassword::kFileName << "\n";
    Database db(QStringLiteral("CalvetraDatabase"), key);
    db.open(path, Database::OpenMode::CreateIfMissing);
    SystemClock clock;
    RecordIdGenerator ids(clock);
    ids.seed();
    int texts = 0;
    const bool stored = changeWithAuditRow(
        db, AuditAction::Users, QStringLiteral("init: administrator ") + adminName, [&] {
            SettingsStore(db).Param_Exists(QStringLiteral("Language")); // creates "Parameters"
            db.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
            ArchiveSchema::ensureIndexes(db, ArchiveSchema::kRecordsTable,
                                         ArchiveSchema::liveRecordsIndexes());
            db.createTable(ArchiveSchema::kTranslateTable, ArchiveSchema::translate());
            db.createTable(ArchiveSchema::kUsersTable, ArchiveSchema::users());
            texts =
                fillTranslate(db, dataFolder(ctx) + QStringLiteral("translate.tsv")).value_or(0);
            db.exec(QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                                   "VALUES (?, ?, 'Administrator', ?, '', 0, ?)"),
                    {adminName, PasswordHash::hash(password), adminName, ids.CodRec()});
            return true;
        });
    if (!stored)
        throw std::runtime_error("the audit row of the new database could not be stored");
    ctx.out << "created " << path << " (" << texts << " translation rows)\n";
    if (passwordFile.isEmpty())
        ctx.out << "password of user " << adminName << ": " << password << "\n";
    return 0;
}

enum class SettingType
{
    String,
    Integer,
    Float,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo
};

std::optional<SettingType> parseType(const QString& name)
{
    static const QStringList names = {QStringLiteral("string"),   QStringLiteral("integer"),
                                      QStringLiteral("float"),    QStringLiteral("boolean"),
                                      QStringLiteral("date"),     QStringLiteral("time"),
                                      QStringLiteral("datetime"), QStringLiteral("memo")};
    const qsizetype i = names.indexOf(name.toLower());
    if (i < 0)
        return std::nullopt;
    return static_cast<SettingType>(i);
}

std::optional<bool> parseBoolean(const QString& text)
{
    const QString t = text.toLower();
    if (t == u"true" || t == u"1" || t == u"yes")
        return true;
    if (t == u"false" || t == u"0" || t == u"no")
        return false;
    return std::nullopt;
}

std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

struct OpenMain
{
    explicit OpenMain(AdminContext& ctx) : db(QStringLiteral("CalvetraDatabase"), loadKey(ctx))
    {
        db.open(mainDatabasePath(ctx), Database::OpenMode::ExistingOnly);
    }
    Database db;
};

int getSetting(AdminContext& ctx, const QStringList& args)
{
    if (args.size() < 2 || args.size() > 3)
        return ctx.err << adminUsage(), 2;
    const auto type = parseType(args[0]);
    if (!type)
        return ctx.err << "unknown setting type " << args[0] << "\n", 2;
    OpenMain main(ctx);
    SettingsStore s(main.db);
    const QString& name = args[1];
    if (!s.Param_Exists(name)) {
        if (args.size() < 3)
            return ctx.err << "setting " << name << " not found\n", 1;
        ctx.out << args[2] << "\n";
        return 0;
    }
    QString value;
    switch (*type) {
    case SettingType::String:
        value = s.GetParam_String(name, {});
        break;
    case SettingType::Integer:
        value = QString::number(s.GetParam_Integer(name, 0));
        break;
    case SettingType::Float:
        value = FormatDT::number(s.GetParam_Float(name, 0));
        break;
    case SettingType::Boolean:
        value = s.GetParam_Boolean(name, false) ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case SettingType::Date:
        value = FormatDT::date(s.GetParam_Date(name, {}));
        break;
    case SettingType::Time:
        value = FormatDT::time(s.GetParam_Time(name, {}));
        break;
    case SettingType::DateTime:
        value = FormatDT::dateTime(s.GetParam_DateTime(name, {}));
        break;
    case SettingType::Memo:
        value = s.GetParam_Memo(name, {});
        break;
    }
    ctx.out << value << "\n";
    return 0;
}

constexpr int kBadValue = 2;
constexpr int kNotStored = 3;

// Stores one setting of `type` from its text; nullopt when stored, kBadValue when the text is
// no value of the type, kNotStored when the store failed.
std::optional<int> storeSetting(SettingsStore& s, SettingType type, const QString& name,
                                const QString& text)
{
    const auto bad = [] {
        return kBadValue;
    };
    bool ok = false;
    switch (type) {
    case SettingType::String:
        ok = s.SetParam_String(name, text);
        break;
    case SettingType::Integer: {
        const auto v = parseInteger(text);
        if (!v)
            return bad();
        ok = s.SetParam_Integer(name, *v);
        break;
    }
    case SettingType::Float: {
        const auto v = FormatDT::parseNumber(text);
        if (!v)
            return bad();
        ok = s.SetParam_Float(name, *v);
        break;
    }
    case SettingType::Boolean: {
        const auto v = parseBoolean(text);
        if (!v)
            return bad();
        ok = s.SetParam_Boolean(name, *v);
        break;
    }
    case SettingType::Date: {
        const auto v = FormatDT::parseDate(text);
        if (!v)
            return bad();
        ok = s.SetParam_Date(name, *v);
        break;
    }
    case SettingType::Time: {
        const auto v = FormatDT::parseTime(text);
        if (!v)
            return bad();
        ok = s.SetParam_Time(name, *v);
        break;
    }
    case SettingType::DateTime: {
        const auto v = FormatDT::parseDateTime(text);
        if (!v)
            return bad();
        ok = s.SetParam_DateTime(name, *v);
        break;
    }
    case SettingType::Memo:
        ok = s.SetParam_Memo(name, text);
        break;
    }
    return ok ? std::nullopt : std::optional<int>(kNotStored);
}

int setSetting(AdminContext& ctx, const QStringList& args)
{
    if (args.size() != 3)
        return ctx.err << adminUsage(), 2;
    const auto type = parseType(args[0]);
    if (!type)
        return ctx.err << "unknown setting type " << args[0] << "\n", 2;
    OpenMain main(ctx);
    SettingsStore s(main.db);
    const QString& name = args[1];
    const QString& text = args[2];
    const auto bad = [&] {
        return ctx.err << "not a " << args[0] << " value: " << text << "\n", 2;
    };
    // The setting and its audit row are stored together; a text that is no value of the type
    // changes nothing.
    std::optional<int> refusal;
    const bool ok =
        changeWithAuditRow(main.db, AuditAction::Options, name + QStringLiteral(" = ") + text, [&] {
            refusal = storeSetting(s, *type, name, text);
            return !refusal;
        });
    if (refusal && *refusal == kBadValue)
        return bad();
    if (!ok)
        return ctx.err << "setting " << name << " could not be stored\n", 3;
    return 0;
}

QString cellText(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    QString text = v.toString();
    text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

int sqlQuery(AdminContext& ctx, const QStringList& args)
{
    if (args.size() != 2)
        return ctx.err << adminUsage(), 2;
    QString file = args[0];
    if (!QFileInfo::exists(file) && QFileInfo(file).isRelative())
        file = ctx.programFolder + file;
    // The query may read, never write: the file is opened read-only, and once the key is set
    // only reading statements compile (no rekey, no journal mode, no query_only = OFF).
    Database db(QStringLiteral("CalvetraAdmin"), loadKey(ctx));
    db.open(file, Database::OpenMode::ReadOnly);
    db.exec(QStringLiteral("PRAGMA query_only = ON"));
    ReadingAuthorizer reading(db.handle());
    const QString& sql = args[1];
    if (ReadingAuthorizer::hasSeveralStatements(db.handle(), sql)) {
        ctx.err << "sql: refused: give one statement at a time\n";
        return 3;
    }
    try {
        Statement st(db, sql);
        while (st.step()) {
            QStringList fields;
            for (int i = 0; i < st.columnCount(); ++i)
                fields << cellText(st.value(i));
            ctx.out << fields.join(u'\t') << "\n";
        }
    } catch (const DatabaseError& e) {
        if (reading.refusal().isEmpty())
            throw;
        ctx.err << "sql: refused: calvetra-admin sql only reads; " << reading.refusal()
                << " is not allowed\n";
        return 3;
    }
    return 0;
}

int verifyAttachments(AdminContext& ctx, const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2)
        return ctx.err << adminUsage(), 2;
    const auto from = FormatDT::parseDate(args[0]);
    const auto to = args.size() > 1 ? FormatDT::parseDate(args[1]) : from;
    if (!from || !to)
        return ctx.err << "verify: dates are written yyyy-MM-dd\n", 2;
    if (*to < *from)
        return ctx.err << "verify: the range ends before it starts\n", 2;
    const ArchivePaths paths(ctx.programFolder + QStringLiteral("Records/"));
    const auto summary = AttachmentVerify::verify(
        paths, loadKey(ctx), *from, *to, [&](const AttachmentVerify::Finding& finding) {
            if (finding.kind == AttachmentVerify::Finding::Kind::Unreadable) {
                ctx.out << "unreadable\t" << FormatDT::date(finding.day) << "\t" << finding.archive
                        << "\t" << finding.detail << "\n";
                return;
            }
            if (finding.kind == AttachmentVerify::Finding::Kind::RecordingUnreadable) {
                ctx.out << "unreadable recording\t" << FormatDT::date(finding.day) << "\t"
                        << finding.archive << "\t" << finding.recordingId << "\t" << finding.detail
                        << "\n";
                ctx.out.flush();
                return;
            }
            ctx.out << "mismatch\t" << FormatDT::date(finding.day) << "\t" << finding.archive
                    << "\t" << finding.recordingId << "\tstored " << finding.stored << "\tnow "
                    << finding.computed << "\n";
            ctx.out.flush();
        });
    ctx.out << summary.days << " days, " << summary.archives << " archives: " << summary.checked
            << " recordings checked, " << summary.mismatched << " do not match, "
            << summary.withoutHash << " without a stored hash (not read since they were "
            << "archived), " << summary.unreadable << " archives unreadable, "
            << summary.unreadableRecordings << " recordings unreadable";
    if (summary.unnamedRows > 0)
        ctx.out << ", " << summary.unnamedRows
                << " damaged rows without a readable recording id (named above when the day's "
                   "call archive names them)";
    ctx.out << "\n";
    return summary.mismatched > 0 || summary.unreadable > 0 || summary.unreadableRecordings > 0 ||
                   summary.unnamedRows > 0
               ? 4
               : 0;
}

// "audit [--verify] [--from DATE] [--to DATE]": the trail, one row per line (number, time, user,
// action, object, hash, TAB-separated); with --verify the chain is checked after the rows and
// the status is 3 when it is broken.
int audit(AdminContext& ctx, const QStringList& args)
{
    bool verify = false;
    QDate from;
    QDate to;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--verify") {
            verify = true;
        } else if ((a == u"--from" || a == u"--to") && i + 1 < args.size()) {
            const auto date = FormatDT::parseDate(args[++i]);
            if (!date)
                return ctx.err << "audit: " << args[i] << " is no date (yyyy-MM-dd)\n", 2;
            (a == u"--from" ? from : to) = *date;
        } else {
            return ctx.err << adminUsage(), 2;
        }
    }
    Database db(QStringLiteral("CalvetraAdmin"), loadKey(ctx));
    db.open(mainDatabasePath(ctx), Database::OpenMode::ReadOnly);
    const SystemClock clock;
    const AuditTrail trail(db, clock);
    qint64 after = 0;
    for (;;) {
        const auto rows = trail.rows(from, to, after, 1000);
        for (const AuditRow& row : rows) {
            QStringList fields{
                QString::number(row.seq), row.time, row.user, row.action, row.object, row.hash};
            for (QString& f : fields)
                f.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
            ctx.out << fields.join(u'\t') << "\n";
        }
        if (rows.size() < 1000)
            break;
        after = rows.back().seq;
    }
    if (!verify)
        return 0;
    const AuditTrail::Verification check = trail.verify();
    if (check.intact)
        ctx.out << "audit: the chain is intact (" << check.rows << " rows)\n";
    else
        ctx.out << "audit: the chain is broken at row " << check.brokenAt << ": " << check.reason
                << "\n";
    // A chain that is whole in itself may still have been rewritten by somebody with the key:
    // the heads witnessed outside the database tell.
    const AuditTrail::WitnessCheck witnesses = trail.verifyWitnesses();
    switch (witnesses.kind) {
    case AuditTrail::WitnessCheck::Kind::Fits:
        ctx.out << "audit: " << witnesses.witnessed << " witnessed heads in " << witnesses.file
                << " fit the chain";
        if (witnesses.rowsAfterLastWitness > 0)
            ctx.out << " (" << witnesses.rowsAfterLastWitness
                    << " rows after the last witnessed one)";
        ctx.out << "\n";
        break;
    case AuditTrail::WitnessCheck::Kind::NoWitnessFile:
        ctx.out << "audit: not witnessed: " << witnesses.reason << "\n";
        break;
    case AuditTrail::WitnessCheck::Kind::Rewritten:
    case AuditTrail::WitnessCheck::Kind::Removed:
        ctx.out << "audit: the chain does not fit its witnesses: " << witnesses.reason << "\n";
        break;
    }
    if (witnesses.unreadableLines > 0)
        ctx.out << "audit: " << witnesses.unreadableLines << " lines of " << witnesses.file
                << " are no witnessed head\n";
    const bool witnessed = witnesses.kind == AuditTrail::WitnessCheck::Kind::Fits;
    return check.intact && witnessed ? 0 : 3;
}

} // namespace

QString adminUsage()
{
    return QStringLiteral(
               "usage:\n"
               "  calvetra-admin [--program-folder DIR] init [--admin NAME] [--password-file "
               "FILE]\n"
               "  calvetra-admin [--program-folder DIR] get TYPE NAME [DEFAULT]\n"
               "  calvetra-admin [--program-folder DIR] set TYPE NAME VALUE\n"
               "  calvetra-admin [--program-folder DIR] sql FILE QUERY   # one statement that only "
               "reads\n"
               "  calvetra-admin [--program-folder DIR] key\n"
               "  calvetra-admin [--program-folder DIR] translations [FILE]  # default "
               "Data/translate.tsv\n"
               "  calvetra-admin [--program-folder DIR] verify FROM [TO]   # dates yyyy-MM-dd\n"
               "  calvetra-admin [--program-folder DIR] audit [--verify] [--from DATE] [--to "
               "DATE]\n"
               "  calvetra-admin devices      # devices that can capture: name TAB description\n") +
           centralUsage() +
           QStringLiteral("TYPE: string integer float boolean date time datetime memo\n"
                          "--password-file - reads the password from standard input; without it a "
                          "password is\n"
                          "generated and printed once.\n");
}

int runAdminCommand(AdminContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return ctx.err << adminUsage(), 2;
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    try {
        if (command == u"init")
            return init(ctx, rest);
        if (command == u"translations")
            return loadTranslations(ctx, rest);
        if (command == u"get")
            return getSetting(ctx, rest);
        if (command == u"set")
            return setSetting(ctx, rest);
        if (command == u"sql")
            return sqlQuery(ctx, rest);
        if (command == u"verify")
            return verifyAttachments(ctx, rest);
        if (command == u"audit")
            return audit(ctx, rest);
        if (command == u"central")
            return centralCommand(ctx, rest);
        if (command == u"devices") {
            // The devices that can capture now: first the text a line's "Device channel"
            // setting stores, then, after a TAB, the device's description.
            for (const CaptureDevice& device : capturingDevices()) {
                ctx.out << device.name;
                if (!device.description.isEmpty())
                    ctx.out << "\t" << device.description;
                ctx.out << "\n";
            }
            return 0;
        }
        if (command == u"key") {
            ctx.out << loadKey(ctx).hex() << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        ctx.err << "calvetra-admin: " << e.what() << "\n";
        return 3;
    }
    ctx.err << adminUsage();
    return 2;
}
