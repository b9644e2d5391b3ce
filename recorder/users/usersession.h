#pragma once

#include "recorder/base/messagetexts.h"
#include "recorder/users/rights.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class AuditTrail;
class UsersStore;
struct CurrentUser;
struct RunningConfig;

// What the login dialog answers: the two box texts and whether "Bine" closed it.
struct LoginEntry
{
    QString EnteredName;
    QString EnteredPassword;
    bool LoginConfirmed = false;
};

// Shows the login dialog and returns what was entered.
using AskLogin = std::function<LoginEntry()>;

// What the login uses of the main window's engine.
struct LoginContext
{
    UsersStore& users;
    CurrentUser& user;
    bool& exitRequested;
    const MessageTexts& texts;
    const RunningConfig& config;
    // Writes status panel 2.
    std::function<void(const QString&)> setStatusPanel2;
    // Where logins, failed logins and logouts are recorded; none: not recorded.
    AuditTrail* audit = nullptr;
};

// How a login ended.
enum class LoginOutcome
{
    LoggedIn,         // the user's rights are applied
    Cancelled,        // the dialog was cancelled, or somebody is logged in already
    WrongCredentials, // no user has that name and password
    NoRights,         // the name and password are a user's whose rights are none of the three
};

// What the automatic login step leaves to the main window.
enum class Timer3Next
{
    MinimiseToTray, // "Start in Tray": nobody is asked
    PromptLogin,    // run the login; it asks only when nobody is logged in
    Nothing,        // the step failed
};

// Login, logout and rights of the main window: Activare, "Deschide", "Închide", the one-shot
// automatic login Timer3 and the credential check of "Close with password". The window shows
// the dialog (AskLogin) and applies rightsApplied to its actions, grid and call list.
class UserSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTimer3IntervalMs = 100;

    explicit UserSession(LoginContext context, QObject* parent = nullptr);

    // Applies a rights level: the current user (cleared without rights), status panel 2, and
    // ExitRequested cleared; rightsApplied tells the window what to enable and show.
    void Activare(bool a, bool b, bool c);
    // "Deschide": when nobody is logged in, asks and logs in with the credentials entered.
    // True when somebody was logged in by it. Wrong credentials change nothing.
    bool Action1Execute(const AskLogin& askLogin);
    // The same, telling how it ended. A matching row with rights is taken before an older one
    // without; credentials of a user without rights log nobody in. Each attempt is audited:
    // "login", "failed login" or "login without rights".
    LoginOutcome login(const AskLogin& askLogin);
    // "Închide": logout.
    void Action2Execute();

    // Enabled once at the end of the start-up sequence.
    void enableTimer3();
    bool isTimer3Active() const { return m_Timer3.isActive(); }
    // The automatic login: a user with an empty name and password and rights "Administrator"
    // is logged in; a matching user with other rights is not. Then "Start in Tray" decides
    // whether the program goes to the tray or the login runs.
    Timer3Next Timer3Timer();

    // The close check of "Close with password": the dialog was confirmed and the name and
    // password are those of a user, whatever the rights. Nobody is logged in or out by it.
    bool closeCredentialsValid(const LoginEntry& entry);
    // The check to install with RecorderCore::setCloseCredentialCheck.
    std::function<bool()> closeCredentialCheck(AskLogin askLogin);

    const RightsView& rights() const { return m_rights; }
    // Status panel 2 written again for the rights applied last, in the message texts as they
    // are now (a language change); nothing before the first rights were applied.
    void refreshStatusPanel();

Q_SIGNALS:
    // Activare ran: the window enables the actions and the grid, stops its player, opens the
    // monitor view (restricted to the user's extension when one is set) and shows or hides
    // the grid.
    void rightsApplied(const RightsFlags& flags, const RightsView& view);
    // Timer3 ran (its QTimer fired): what the window does next.
    void timer3Finished(Timer3Next next);

private:
    void record(const QString& user, const QString& action, const QString& object);

    LoginContext m_context;
    RightsView m_rights;
    std::optional<RightsFlags> m_flags;
    QTimer m_Timer3;
};
