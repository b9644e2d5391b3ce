#include "recorder/core/callannotations.h"

#include "recorder/archive/callrecordrow.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/eventlog.h"
#include "recorder/core/auditobjects.h"
#include "recorder/users/currentuser.h"
#include "recorder/users/rights.h"
#include "shared/clock.h"

#include <exception>

namespace {

RightsFlags flagsOf(const CurrentUser& user)
{
    return user.nobody() ? RightsFlags{} : rightsFlagsOf(user.UserRights);
}

} // namespace

CallAnnotations::CallAnnotations(Context context, QObject* parent)
    : QObject(parent), m_context(context)
{}

bool CallAnnotations::mayWriteNote() const
{
    return ::mayWriteNote(flagsOf(m_context.user));
}

bool CallAnnotations::mayHold() const
{
    return mayHoldEvidence(flagsOf(m_context.user));
}

bool CallAnnotations::mayLift() const
{
    return mayLiftEvidenceHold(flagsOf(m_context.user));
}

RowAnnotations CallAnnotations::of(const CallRecordRow& row)
{
    const QDate day = AnnotationArchive::dayOf(row);
    if (!day.isValid() || row.cnp.isEmpty())
        return {};
    try {
        const auto all = m_context.archive.ofDay(day);
        const auto found = all.find(row.cnp);
        return found == all.end() ? RowAnnotations{} : found->second;
    } catch (const std::exception& e) {
        qWarning("call annotations: reading the notes of %s: %s", qPrintable(row.cnp), e.what());
        return {};
    }
}

CallAnnotations::Outcome CallAnnotations::refuse(const char* textId, const QString& untranslated)
{
    m_context.events.Evenimente(m_context.events.text(QString::fromLatin1(textId), untranslated));
    return Outcome::NotAllowed;
}

CallAnnotations::Outcome CallAnnotations::failed(const char* what, const QString& why)
{
    qWarning("call annotations: %s: %s", what, qPrintable(why));
    m_context.events.Evenimente(
        m_context.events.text(QStringLiteral("ID1418"),
                              QStringLiteral("The note or evidence hold could not be stored:")) +
        u' ' + why);
    return Outcome::Failed;
}

CallAnnotations::Outcome CallAnnotations::writeNote(const CallRecordRow& row, const QString& text)
{
    if (!mayWriteNote())
        return Outcome::NotAllowed;
    const QDate day = AnnotationArchive::dayOf(row);
    if (!day.isValid() || row.cnp.isEmpty())
        return Outcome::NoRow;
    if (text.size() > AnnotationArchive::kMaxNoteChars)
        return Outcome::TooLong;
    const RowAnnotations before = of(row);
    if ((before.note ? before.note->text : QString()) == text)
        return Outcome::Unchanged;
    const QString author = m_context.user.auditName();
    try {
        m_context.archive.writeNote(day, row.cnp, {text, author, m_context.clock.now()});
    } catch (const std::exception& e) {
        return failed("writing a note", QString::fromUtf8(e.what()));
    }
    m_context.audit.append(author, AuditAction::Note,
                           AuditObjects::call(m_context.storageTexts, row) + QStringLiteral(": ") +
                               text);
    Q_EMIT annotationsChanged(day);
    return Outcome::Done;
}

CallAnnotations::Outcome CallAnnotations::setHold(const CallRecordRow& row)
{
    if (!mayHold())
        return refuse("ID1412",
                      QStringLiteral("Only supervisors and administrators set an evidence hold."));
    return changeHold(row, true);
}

CallAnnotations::Outcome CallAnnotations::liftHold(const CallRecordRow& row)
{
    if (!mayLift())
        return refuse("ID1413", QStringLiteral("Only an administrator lifts an evidence hold."));
    return changeHold(row, false);
}

CallAnnotations::Outcome CallAnnotations::changeHold(const CallRecordRow& row, bool set)
{
    const QDate day = AnnotationArchive::dayOf(row);
    if (!day.isValid() || row.cnp.isEmpty())
        return Outcome::NoRow;
    if (bool(of(row).hold) == set)
        return Outcome::Unchanged;
    const QString by = m_context.user.auditName();
    const std::vector<QDate> days = AnnotationArchive::holdDaysOf(row);
    try {
        // The row's own day last: the hold shows set (or lifted) only once every day of the
        // row keeps it (or let it go), so that a change cut short can be made again.
        for (auto d = days.rbegin(); d != days.rend(); ++d) {
            if (set)
                m_context.archive.setHold(*d, row.cnp, {by, m_context.clock.now()});
            else
                m_context.archive.liftHold(*d, row.cnp);
        }
    } catch (const std::exception& e) {
        return failed(set ? "setting an evidence hold" : "lifting an evidence hold",
                      QString::fromUtf8(e.what()));
    }
    m_context.audit.append(by, set ? AuditAction::EvidenceHold : AuditAction::EvidenceHoldLifted,
                           AuditObjects::call(m_context.storageTexts, row));
    for (const QDate& changed : days)
        Q_EMIT annotationsChanged(changed);
    return Outcome::Done;
}
