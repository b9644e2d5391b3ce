#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/runningconfig.h"
#include "recorder/core/recordercore.h"
#include "recorder/users/currentuser.h"
#include "recorder/users/rights.h"
#include "recorder/users/usersession.h"
#include "recorder/users/usersstore.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <set>

namespace {

using A = RightsAction;

TEST(RightsTest, EachLevelEnablesItsActionsAndTheGrid)
{
    const std::set<A> everyLevel = {A::Action2,  A::Action5,  A::Action15, A::Action16,
                                    A::Action22, A::Action24, A::Action25};
    auto with = [&](std::initializer_list<A> more) {
        std::set<A> s = everyLevel;
        s.insert(more);
        return s;
    };
    const struct
    {
        const char* row;
        QString rightsText;
        RightsFlags flags;
        std::set<A> enabled;
    } cases[] = {
        {"Administrator",
         QStringLiteral("Administrator"),
         {true, true, true},
         with({A::Action4, A::Action13, A::Action23, A::Action12, A::Action26})},
        {"Supervisor",
         QStringLiteral("Supervisor"),
         {false, true, true},
         with({A::Action4, A::Action13, A::Action23})},
        {"User", QStringLiteral("User"), {false, false, true}, everyLevel},
        {"other text", QStringLiteral("Operator"), {}, {A::Action1}},
        {"case differs", QStringLiteral("administrator"), {}, {A::Action1}},
        {"empty", QString(), {}, {A::Action1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(rightsFlagsOf(c.rightsText), c.flags);
        const RightsView view = rightsViewOf(c.flags);
        for (const A action : kRightsActions)
            EXPECT_EQ(view.isEnabled(action), c.enabled.count(action) == 1)
                << qPrintable(rightsActionName(action));
        EXPECT_EQ(view.gridEnabled, c.flags.any());
        EXPECT_EQ(view.gridShown, c.flags.any());
    }
}

TEST(RightsTest, StatusPanelNamesTheUserAndRightsOnlyWhenLoggedIn)
{
    MessageTexts texts;
    texts[14] = QStringLiteral("Utilizator:");
    CurrentUser user;
    user.UserName = QStringLiteral("Ana Pop");
    user.UserRights = QStringLiteral("Supervisor");
    EXPECT_EQ(statusPanel2Text({false, true, true}, user, texts),
              QStringLiteral("Utilizator: Ana Pop (Supervisor)"));
    EXPECT_EQ(statusPanel2Text({}, user, texts), QString());
}

// A main database with users, and the login over it as the main window has it.
class UserSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        texts[14] = QStringLiteral("Utilizator:");
    }

    void addUser(const QVariant& name, const QVariant& storedPassword, const QString& rights,
                 const QString& displayName, const QString& extension = QString())
    {
        db.exec(QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                               "VALUES (?, ?, ?, ?, ?, 0, ?)"),
                {name, storedPassword, rights, displayName, extension, QString::number(++m_cnp)});
    }
    QString storedPassword(const QString& name)
    {
        return db.selectValue(QStringLiteral("SELECT C1 FROM \"Users\" WHERE C0 = ?"), {name})
            .value_or(QVariant())
            .toString();
    }
    int userRows()
    {
        return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM \"Users\""))->toInt();
    }
    static AskLogin answer(const QString& name, const QString& password, bool confirmed = true)
    {
        return [=] {
            return LoginEntry{name, password, confirmed};
        };
    }

    TestProgramFolder folder;
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
    UsersStore store{db};
    CurrentUser user;
    bool exitRequested = true;
    MessageTexts texts;
    RunningConfig config;
    QString panel2 = QStringLiteral("untouched");
    UserSession session{
        LoginContext{store, user, exitRequested, texts, config, [this](const QString& text) {
                         panel2 = text;
                     }}};

private:
    int m_cnp = 0;
};

TEST_F(UserSessionTest, LoginTakesTheUserOfTheRowAndItsRightsAndLogoutEndsIt)
{
    addUser(QStringLiteral("ana"), PasswordHash::hash(QStringLiteral("a1")),
            QStringLiteral("Administrator"), QStringLiteral("Ana Pop"));
    addUser(QStringLiteral("dan"), PasswordHash::hash(QStringLiteral("d1")),
            QStringLiteral("Supervisor"), QStringLiteral("Dan Ene"), QStringLiteral("105"));
    addUser(QStringLiteral("ion"), PasswordHash::hash(QStringLiteral("i1")), QStringLiteral("User"),
            QStringLiteral("Ion Vlad"), QStringLiteral("201"));
    addUser(QStringLiteral("guest"), PasswordHash::hash(QStringLiteral("g1")),
            QStringLiteral("Oaspete"), QStringLiteral("Musafir"));
    const struct
    {
        const char* row;
        QString name, password;
        bool loggedIn;
        QString displayName, rights, extension;
        bool usersWindow, audioLines;
    } cases[] = {
        {"Administrator", QStringLiteral("ana"), QStringLiteral("a1"), true,
         QStringLiteral("Ana Pop"), QStringLiteral("Administrator"), QString(), true, true},
        {"Supervisor with extension", QStringLiteral("dan"), QStringLiteral("d1"), true,
         QStringLiteral("Dan Ene"), QStringLiteral("Supervisor"), QStringLiteral("105"), false,
         true},
        {"User", QStringLiteral("ion"), QStringLiteral("i1"), true, QStringLiteral("Ion Vlad"),
         QStringLiteral("User"), QStringLiteral("201"), false, false},
        {"unknown rights log in with none", QStringLiteral("guest"), QStringLiteral("g1"), false,
         CurrentUser::kNobodyName, CurrentUser::kNoRights, QString(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QSignalSpy applied(&session, &UserSession::rightsApplied);
        exitRequested = true;
        EXPECT_EQ(session.Action1Execute(answer(c.name, c.password)), c.loggedIn);
        ASSERT_EQ(applied.size(), 1);
        EXPECT_FALSE(exitRequested);
        EXPECT_EQ(user.UserName, c.displayName);
        EXPECT_EQ(user.UserRights, c.rights);
        EXPECT_EQ(user.UserExtension, c.extension);
        EXPECT_EQ(session.rights().isEnabled(A::Action12), c.usersWindow);
        EXPECT_EQ(session.rights().isEnabled(A::Action4), c.audioLines);
        EXPECT_EQ(session.rights().gridShown, c.loggedIn);
        EXPECT_EQ(panel2, c.loggedIn ? QStringLiteral("Utilizator: ") + c.displayName +
                                           QStringLiteral(" (") + c.rights + u')'
                                     : QString());

        exitRequested = true;
        session.Action2Execute();
        EXPECT_TRUE(user.nobody());
        EXPECT_EQ(user.UserName, CurrentUser::kNobodyName);
        EXPECT_TRUE(user.UserExtension.isEmpty());
        EXPECT_FALSE(exitRequested);
        EXPECT_EQ(panel2, QString());
        EXPECT_TRUE(session.rights().isEnabled(A::Action1));
        EXPECT_FALSE(session.rights().gridShown);
    }
}

TEST_F(UserSessionTest, WrongCredentialsOrACancelledDialogChangeNothing)
{
    addUser(QStringLiteral("ana"), PasswordHash::hash(QStringLiteral("a1")),
            QStringLiteral("Administrator"), QStringLiteral("Ana Pop"));
    addUser(QStringLiteral("old"), QStringLiteral("typed"), QStringLiteral("User"),
            QStringLiteral("Old Row"));
    const QString anaStored = storedPassword(QStringLiteral("ana"));
    const struct
    {
        const char* row;
        LoginEntry entry;
    } cases[] = {
        {"wrong password", {QStringLiteral("ana"), QStringLiteral("a2"), true}},
        {"password of another user", {QStringLiteral("ana"), QStringLiteral("typed"), true}},
        {"unknown name", {QStringLiteral("nobody"), QStringLiteral("a1"), true}},
        {"name differs in case", {QStringLiteral("ANA"), QStringLiteral("a1"), true}},
        {"empty entry", {QString(), QString(), true}},
        {"typed password, wrong", {QStringLiteral("old"), QStringLiteral("Typed"), true}},
        {"typed password, prefix", {QStringLiteral("old"), QStringLiteral("type"), true}},
        {"cancelled with right credentials", {QStringLiteral("ana"), QStringLiteral("a1"), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QSignalSpy applied(&session, &UserSession::rightsApplied);
        EXPECT_FALSE(session.Action1Execute([&] { return c.entry; }));
        EXPECT_EQ(applied.size(), 0);
        EXPECT_TRUE(user.nobody());
        EXPECT_TRUE(exitRequested) << "a failed login is neither a login nor a logout";
        EXPECT_EQ(panel2, QStringLiteral("untouched"));
        EXPECT_FALSE(session.closeCredentialsValid(c.entry));
        EXPECT_EQ(storedPassword(QStringLiteral("ana")), anaStored);
        EXPECT_EQ(storedPassword(QStringLiteral("old")), QStringLiteral("typed"));
    }
}

TEST_F(UserSessionTest, WhileSomebodyIsLoggedInLoginDoesNotAsk)
{
    addUser(QStringLiteral("ion"), PasswordHash::hash(QStringLiteral("i1")), QStringLiteral("User"),
            QStringLiteral("Ion Vlad"));
    ASSERT_TRUE(session.Action1Execute(answer(QStringLiteral("ion"), QStringLiteral("i1"))));
    bool asked = false;
    EXPECT_FALSE(session.Action1Execute([&] {
        asked = true;
        return LoginEntry{QStringLiteral("ion"), QStringLiteral("i1"), true};
    }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(user.UserName, QStringLiteral("Ion Vlad"));
}

TEST_F(UserSessionTest, ATypedPasswordLogsInAndIsReplacedByItsHash)
{
    addUser(QStringLiteral("old"), QStringLiteral("parola veche"), QStringLiteral("Supervisor"),
            QStringLiteral("Old Row"), QStringLiteral("105"));
    addUser(QStringLiteral("blank"), QVariant(), QStringLiteral("User"),
            QStringLiteral("No Password"));

    ASSERT_TRUE(
        session.Action1Execute(answer(QStringLiteral("old"), QStringLiteral("parola veche"))));
    EXPECT_EQ(user.UserName, QStringLiteral("Old Row"));
    const QString upgraded = storedPassword(QStringLiteral("old"));
    EXPECT_TRUE(PasswordHash::isHashForm(upgraded)) << "still kept as typed";
    EXPECT_LE(upgraded.size(), 50);
    EXPECT_FALSE(upgraded.contains(QStringLiteral("parola")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("parola veche"), upgraded));

    session.Action2Execute();
    ASSERT_TRUE(
        session.Action1Execute(answer(QStringLiteral("old"), QStringLiteral("parola veche"))))
        << "the hashed row no longer logs in";
    EXPECT_EQ(storedPassword(QStringLiteral("old")), upgraded) << "hashed again at every login";

    session.Action2Execute();
    EXPECT_FALSE(session.Action1Execute(answer(QStringLiteral("old"), upgraded)))
        << "the stored hash must not work as a password";

    // A password that was never set (NULL) is the empty password, and is hashed likewise.
    ASSERT_TRUE(session.Action1Execute(answer(QStringLiteral("blank"), QString())));
    EXPECT_TRUE(PasswordHash::isHashForm(storedPassword(QStringLiteral("blank"))));
    EXPECT_EQ(userRows(), 2);
}

TEST_F(UserSessionTest, TheNameIsBoundAsAParameter)
{
    addUser(QStringLiteral("ana"), QStringLiteral("pw"), QStringLiteral("Administrator"),
            QStringLiteral("Ana Pop"));
    const QString quoted = QStringLiteral("O'Brien\"; --");
    addUser(quoted, QStringLiteral("pw2"), QStringLiteral("User"), QStringLiteral("O'Brien"));
    for (const QString& name :
         {QStringLiteral("x' OR '1'='1"), QStringLiteral("' OR 1=1 --"), QStringLiteral("ana' --"),
          QStringLiteral("\" OR \"\"=\""), QStringLiteral("'; DROP TABLE \"Users\"; --"),
          QStringLiteral("%"), QStringLiteral("ana%")}) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_FALSE(store.lookup(name, QStringLiteral("pw")).has_value());
        EXPECT_FALSE(session.Action1Execute(answer(name, QStringLiteral("pw"))));
        EXPECT_TRUE(user.nobody());
        EXPECT_EQ(userRows(), 2);
    }
    EXPECT_EQ(storedPassword(QStringLiteral("ana")), QStringLiteral("pw"));
    ASSERT_TRUE(session.Action1Execute(answer(quoted, QStringLiteral("pw2"))))
        << "a name with quotes is an ordinary name";
    EXPECT_EQ(user.UserName, QStringLiteral("O'Brien"));
}

TEST_F(UserSessionTest, AFailingUsersTableLogsNobodyInAndKeepsThePasswordOutOfTheWarning)
{
    db.exec(QStringLiteral("DROP TABLE \"Users\""));
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const bool loggedIn =
        session.Action1Execute(answer(QStringLiteral("ana"), QStringLiteral("s3cr3t-pw")));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(loggedIn);
    EXPECT_TRUE(user.nobody());
    ASSERT_FALSE(warnings.isEmpty()) << "the failure left no trace";
    for (const QString& w : warnings)
        EXPECT_FALSE(w.contains(QStringLiteral("s3cr3t-pw"))) << qPrintable(w);
}

TEST_F(UserSessionTest, AnOlderRowWithoutRightsNeverHidesTheUserNorStandsInForOne)
{
    // What a stray "+" in "Utilizatori" left: empty name, password and rights, stored first.
    addUser(QString(), QString(), QString(), QString());
    const LoginEntry empty{QString(), QString(), true};
    EXPECT_FALSE(session.closeCredentialsValid(empty)) << "empty boxes are nobody's";
    EXPECT_EQ(session.login([&] { return empty; }), LoginOutcome::NoRights);
    EXPECT_TRUE(user.nobody());
    EXPECT_EQ(session.Timer3Timer(), Timer3Next::PromptLogin);
    EXPECT_TRUE(user.nobody());

    // The automatic login's row added later is found past it.
    addUser(QString(), QString(), QStringLiteral("Administrator"), QStringLiteral("Dispecerat"));
    EXPECT_TRUE(session.closeCredentialsValid(empty));
    EXPECT_EQ(session.Timer3Timer(), Timer3Next::PromptLogin);
    EXPECT_EQ(user.UserName, QStringLiteral("Dispecerat"));
    EXPECT_EQ(user.UserRights, QStringLiteral("Administrator"));
    session.Action2Execute();
    EXPECT_EQ(session.login([&] { return empty; }), LoginOutcome::LoggedIn);
    EXPECT_EQ(user.UserName, QStringLiteral("Dispecerat"));
}

TEST_F(UserSessionTest, Timer3LogsInOnlyAnAdministratorWithoutNameAndPassword)
{
    enum EmptyRow
    {
        None,
        Administrator,
        AdministratorNullName,
        Supervisor,
        AdministratorWithPassword,
    };
    const struct
    {
        const char* row;
        EmptyRow emptyRow;
        bool startInTray;
        bool loggedIn;
        Timer3Next next;
        bool loginAsks;
    } cases[] = {
        {"automatic administrator", Administrator, false, true, Timer3Next::PromptLogin, false},
        {"automatic administrator, name NULL", AdministratorNullName, false, true,
         Timer3Next::PromptLogin, false},
        {"automatic administrator, Start in Tray", Administrator, true, true,
         Timer3Next::MinimiseToTray, false},
        {"empty row of a supervisor is ignored", Supervisor, false, false, Timer3Next::PromptLogin,
         true},
        {"empty name with a password", AdministratorWithPassword, false, false,
         Timer3Next::PromptLogin, true},
        {"no automatic user", None, false, false, Timer3Next::PromptLogin, true},
        {"no automatic user, Start in Tray", None, true, false, Timer3Next::MinimiseToTray, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        db.exec(QStringLiteral("DELETE FROM \"Users\""));
        addUser(QStringLiteral("ion"), QString(), QStringLiteral("User"),
                QStringLiteral("Ion Vlad"));
        switch (c.emptyRow) {
        case None:
            break;
        case Administrator:
            addUser(QString(), PasswordHash::hash(QString()), QStringLiteral("Administrator"),
                    QStringLiteral("Dispecer"), QStringLiteral("100"));
            break;
        case AdministratorNullName:
            addUser(QVariant(), QString(), QStringLiteral("Administrator"),
                    QStringLiteral("Dispecer"), QStringLiteral("100"));
            break;
        case Supervisor:
            addUser(QString(), QString(), QStringLiteral("Supervisor"), QStringLiteral("Sef"));
            break;
        case AdministratorWithPassword:
            addUser(QString(), QStringLiteral("x"), QStringLiteral("Administrator"),
                    QStringLiteral("Dispecer"));
            break;
        }
        session.Action2Execute();
        config.startInTray = c.startInTray;

        session.enableTimer3();
        EXPECT_TRUE(session.isTimer3Active());
        const Timer3Next next = session.Timer3Timer();
        EXPECT_FALSE(session.isTimer3Active()) << "Timer3 runs once";
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(!user.nobody(), c.loggedIn);
        if (c.loggedIn) {
            EXPECT_EQ(user.UserName, QStringLiteral("Dispecer"));
            EXPECT_EQ(user.UserExtension, QStringLiteral("100"));
            EXPECT_TRUE(session.rights().isEnabled(A::Action12));
        }

        // What the window does next: the login asks only when nobody was logged in.
        bool asked = false;
        if (next == Timer3Next::PromptLogin)
            session.Action1Execute([&] {
                asked = true;
                return LoginEntry{};
            });
        EXPECT_EQ(asked, c.loginAsks);
    }
}

TEST(CloseWithPasswordTest, AcceptsTheCredentialsOfAnyUserAndNothingElse)
{
    TestProgramFolder folder;
    folder.createMainDatabase();
    ManualClock clock;
    RecorderCore core(clock, folder.path());
    QString error;
    ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
    core.connections().main.exec(
        QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                       "VALUES ('ion', ?, 'User', 'Ion Vlad', '', 0, '1')"),
        {PasswordHash::hash(QStringLiteral("i1"))});
    UsersStore store(core.connections().main);
    UserSession session(core.loginContext(store));
    LoginEntry entered;
    int asked = 0;
    core.setCloseCredentialCheck(session.closeCredentialCheck([&] {
        ++asked;
        return entered;
    }));
    core.config().closeWithPassword = true;

    const struct
    {
        const char* row;
        LoginEntry entry;
        CloseAnswer answer;
    } cases[] = {
        {"cancelled", {QStringLiteral("ion"), QStringLiteral("i1"), false}, CloseAnswer::Refuse},
        {"wrong password",
         {QStringLiteral("ion"), QStringLiteral("i2"), true},
         CloseAnswer::Refuse},
        {"unknown user", {QStringLiteral("ana"), QStringLiteral("i1"), true}, CloseAnswer::Refuse},
        {"a plain user", {QStringLiteral("ion"), QStringLiteral("i1"), true}, CloseAnswer::Allow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        entered = c.entry;
        asked = 0;
        EXPECT_EQ(core.FormCloseQuery(), c.answer);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(core.user().nobody()) << "the close check logs nobody in";
    }

    // The session writes the recorder's own user and status bar.
    entered = {QStringLiteral("ion"), QStringLiteral("i1"), true};
    core.TextMesaje[14] = QStringLiteral("Utilizator:");
    core.ExitRequested = true;
    ASSERT_TRUE(session.Action1Execute([&] { return entered; }));
    EXPECT_EQ(core.user().UserName, QStringLiteral("Ion Vlad"));
    EXPECT_EQ(core.statusPanel(2), QStringLiteral("Utilizator: Ion Vlad (User)"));
    EXPECT_FALSE(core.ExitRequested);
    session.Action2Execute();
    EXPECT_EQ(core.statusPanel(2), QString());
}

} // namespace

namespace {

TEST_F(UserSessionTest, LoginsFailedLoginsAndLogoutsGoToTheAuditTrail)
{
    ManualClock clock;
    AuditTrail trail(db, clock);
    trail.ensureTable();
    LoginContext context{store, user, exitRequested, texts, config, {}, &trail};
    UserSession audited(context);
    addUser(QStringLiteral("ana"), PasswordHash::hash(QStringLiteral("a1")),
            QStringLiteral("Supervisor"), QStringLiteral("Ana Pop"));
    // Saved without a password and without rights.
    addUser(QStringLiteral("test"), QString(), QString(), QStringLiteral("Test"));

    EXPECT_EQ(audited.login(answer(QStringLiteral("test"), QString())), LoginOutcome::NoRights);
    EXPECT_TRUE(user.nobody());
    EXPECT_EQ(audited.login(answer(QStringLiteral("ana"), QStringLiteral("wrong"))),
              LoginOutcome::WrongCredentials);
    EXPECT_FALSE(
        audited.Action1Execute(answer(QStringLiteral("ana"), QStringLiteral("a1"), false)));
    EXPECT_TRUE(audited.Action1Execute(answer(QStringLiteral("ana"), QStringLiteral("a1"))));
    audited.Action2Execute();
    audited.Action2Execute(); // nobody is logged in: no second logout
    EXPECT_FALSE(audited.closeCredentialsValid({QStringLiteral("ion"), QStringLiteral("x"), true}));

    QStringList seen;
    for (const AuditRow& row : trail.rows({}, {}))
        seen << row.user + u'|' + row.action + u'|' + row.object;
    EXPECT_EQ(seen, (QStringList{
                        QStringLiteral("test|login without rights|"),
                        QStringLiteral("ana|failed login|"), QStringLiteral("ana|login|Supervisor"),
                        QStringLiteral("ana|logout|"), QStringLiteral("ion|failed login|close")}));
    EXPECT_TRUE(trail.verify().intact);
}

} // namespace
