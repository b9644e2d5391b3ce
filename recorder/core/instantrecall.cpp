#include "recorder/core/instantrecall.h"

#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/wave.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/runningconfig.h"
#include "recorder/base/storagetexts.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/users/currentuser.h"
#include "recorder/users/rights.h"
#include "shared/durationtext.h"

#include <algorithm>

std::vector<int> recallableLines(const CurrentUser& user, const RunningConfig& config)
{
    const RightsFlags rights = rightsFlagsOf(user.UserRights);
    std::vector<int> lines;
    if (!rights.any())
        return lines;
    const bool anyLine = rights.admin || rights.supervisor;
    const QString extension = user.UserExtension.trimmed();
    for (int n = 1; n <= kLineCount; ++n) {
        const LineOptions& line = config.lines[size_t(n - 1)];
        if (!line.active)
            continue;
        if (anyLine || (!extension.isEmpty() && line.id.trimmed() == extension))
            lines.push_back(n);
    }
    return lines;
}

InstantRecall::InstantRecall(AudioLines& lines, PlaybackControl& playback,
                             const RunningConfig& config, const CurrentUser& user,
                             const StorageTexts& texts, AuditWriter audit, QObject* parent)
    : QObject(parent), m_lines(lines), m_playback(playback), m_config(config), m_user(user),
      m_texts(texts), m_audit(std::move(audit))
{}

bool InstantRecall::ownLine(int n) const
{
    const QString extension = m_user.UserExtension.trimmed();
    return n >= 1 && n <= kLineCount && !extension.isEmpty() &&
           m_config.lines[size_t(n - 1)].id.trimmed() == extension;
}

qint64 InstantRecall::spanMs() const
{
    return qint64(m_config.recallMinutes) * 60 * 1000;
}

InstantRecall::Outcome InstantRecall::Reasculta(int n)
{
    m_last = {};
    const std::vector<int> allowed = lines();
    if (std::find(allowed.begin(), allowed.end(), n) == allowed.end())
        return Outcome::NotAllowed;
    m_last = m_lines.line(n).recallSnapshot(spanMs());
    if (m_last.source == RecallSnapshot::Source::Nothing || m_last.samples.isEmpty())
        return Outcome::NothingCaptured;
    TWave wave;
    wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
    wave.Write(m_last.samples.constData(), m_last.samples.size());
    wave.EndRewrite();
    if (!m_playback.RedareWave(wave))
        return Outcome::NotPlayed;
    const QString id = m_last.source == RecallSnapshot::Source::LastRecording
                           ? QStringLiteral("ID1306")
                           : QStringLiteral("ID1305");
    m_audit(AuditAction::Recall,
            m_texts.message(id, {lineName(n), Calculeazadurata(m_last.lengthMs()),
                                 Calculeazadurata(m_last.conversationMs)}));
    Q_EMIT recallStarted(n, m_last.lengthMs());
    return Outcome::Played;
}

QString InstantRecall::lineName(int n) const
{
    const QString id = n >= 1 && n <= kLineCount ? m_config.lines[size_t(n - 1)].id : QString();
    return m_texts.message(QStringLiteral("ID1304"), {QString::number(n), id});
}

QString InstantRecall::outcomeText(int n, Outcome outcome) const
{
    switch (outcome) {
    case Outcome::Played:
        return m_texts.message(QStringLiteral("ID1307"),
                               {lineName(n), Calculeazadurata(m_last.lengthMs())});
    case Outcome::NotAllowed:
        return m_texts.message(QStringLiteral("ID1309"), {});
    case Outcome::NothingCaptured:
        return m_texts.message(QStringLiteral("ID1308"), {lineName(n)});
    case Outcome::NotPlayed:
        return m_texts.message(QStringLiteral("ID1310"), {lineName(n)});
    }
    return {};
}
