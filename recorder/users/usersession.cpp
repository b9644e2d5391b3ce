#include "recorder/users/usersession.h"

#include "recorder/base/audittrail.h"
#include "recorder/base/runningconfig.h"
#include "recorder/users/currentuser.h"
#include "recorder/users/usersstore.h"
#include "shared/guarded.h"

UserSession::UserSession(LoginContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_rights(rightsViewOf({}))
{
    m_Timer3.setInterval(kTimer3IntervalMs);
    m_Timer3.setSingleShot(true);
    connect(&m_Timer3, &QTimer::timeout, this, [this] { Q_EMIT timer3Finished(Timer3Timer()); });
}

void UserSession::Activare(bool a, bool b, bool c)
{
    const RightsFlags flags{a, b, c};
    if (!flags.any())
        m_context.user = CurrentUser();
    m_rights = rightsViewOf(flags);
    m_flags = flags;
    if (m_context.setStatusPanel2)
        m_context.setStatusPanel2(statusPanel2Text(flags, m_context.user, m_context.texts));
    m_context.exitRequested = false;
    Q_EMIT rightsApplied(flags, m_rights);
}

void UserSession::refreshStatusPanel()
{
    if (m_flags && m_context.setStatusPanel2)
        m_context.setStatusPanel2(statusPanel2Text(*m_flags, m_context.user, m_context.texts));
}

bool UserSession::Action1Execute(const AskLogin& askLogin)
{
    return login(askLogin) == LoginOutcome::LoggedIn;
}

LoginOutcome UserSession::login(const AskLogin& askLogin)
{
    if (!m_context.user.nobody())
        return LoginOutcome::Cancelled;
    const LoginEntry entry = askLogin();
    if (!entry.LoginConfirmed)
        return LoginOutcome::Cancelled;
    const auto found = m_context.users.lookup(entry.EnteredName, entry.EnteredPassword,
                                              UsersStore::Qualifies::WithRights);
    if (!found) {
        // Only now is a row without rights looked for: it is told apart in the audit trail,
        // and logs nobody in.
        const auto withoutRights = m_context.users.lookup(entry.EnteredName, entry.EnteredPassword);
        if (withoutRights) {
            CurrentUser tried;
            tried.UserName = withoutRights->name;
            tried.UserLogin = withoutRights->loginName;
            record(tried.auditName(), AuditAction::LoginWithoutRights, withoutRights->rights);
            // As a logout: nobody is logged in, and the window shows so.
            Activare(false, false, false);
            return LoginOutcome::NoRights;
        }
        record(entry.EnteredName, AuditAction::FailedLogin, QString());
        return LoginOutcome::WrongCredentials;
    }
    m_context.user.UserName = found->name;
    m_context.user.UserRights = found->rights;
    m_context.user.UserExtension = found->extension;
    m_context.user.UserLogin = found->loginName;
    record(m_context.user.auditName(), AuditAction::Login, found->rights);
    const RightsFlags flags = rightsFlagsOf(found->rights);
    Activare(flags.admin, flags.supervisor, flags.user);
    return LoginOutcome::LoggedIn;
}

void UserSession::Action2Execute()
{
    if (!m_context.user.nobody())
        record(m_context.user.auditName(), AuditAction::Logout, QString());
    Activare(false, false, false);
}

void UserSession::record(const QString& user, const QString& action, const QString& object)
{
    // A row that cannot be written leaves its warning; the login goes on.
    if (m_context.audit)
        m_context.audit->append(user, action, object);
}

void UserSession::enableTimer3()
{
    m_Timer3.start();
}

Timer3Next UserSession::Timer3Timer()
{
    m_Timer3.stop();
    Timer3Next next = Timer3Next::Nothing;
    guarded("automatic login (Timer3)", [&] {
        const auto found =
            m_context.users.lookup(QString(), QString(), UsersStore::Qualifies::Administrator);
        if (found) {
            m_context.user.UserName = found->name;
            m_context.user.UserRights = found->rights;
            m_context.user.UserExtension = found->extension;
            m_context.user.UserLogin = found->loginName;
            record(m_context.user.auditName(), AuditAction::Login, QStringLiteral("automatic"));
            Activare(true, true, true);
        }
        next = m_context.config.startInTray ? Timer3Next::MinimiseToTray : Timer3Next::PromptLogin;
    });
    return next;
}

bool UserSession::closeCredentialsValid(const LoginEntry& entry)
{
    if (!entry.LoginConfirmed)
        return false;
    // A row without rights is no user (a stray empty row must not open the close).
    if (m_context.users.lookup(entry.EnteredName, entry.EnteredPassword,
                               UsersStore::Qualifies::WithRights))
        return true;
    record(entry.EnteredName, AuditAction::FailedLogin, QStringLiteral("close"));
    return false;
}

std::function<bool()> UserSession::closeCredentialCheck(AskLogin askLogin)
{
    return [this, ask = std::move(askLogin)] {
        return closeCredentialsValid(ask());
    };
}
