#include "recorder/instance/endpointentry.h"

#include "shared/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr qint64 kMaxValueBytes = 256;

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// A key or value name that stays one plain name inside the private folder.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0)) && name.size() <= 128;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool isEndpointName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || name.startsWith(u'.'))
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}

EndpointEntry::EndpointEntry(const InstancePlace& place, const QString& idApp)
{
    if (!place.isValid())
        fail(QStringLiteral("the guard has no private folder"));
    if (!idApp.isEmpty() && !isPlainName(idApp))
        fail(QStringLiteral("unusable key name \"%1\"").arg(idApp));
    m_keyFolder = place.directory + place.folderKey + u'/';
    if (!idApp.isEmpty())
        m_keyFolder += idApp + u'/';
    if (!QDir().mkpath(m_keyFolder))
        fail(QStringLiteral("cannot create the key %1").arg(m_keyFolder));
}

QString EndpointEntry::valuePath(const QString& valueName) const
{
    // An empty name is the key's default value.
    if (valueName.isEmpty())
        return m_keyFolder + QStringLiteral(".default");
    if (!isPlainName(valueName))
        fail(QStringLiteral("unusable value name \"%1\"").arg(valueName));
    return m_keyFolder + valueName;
}

bool EndpointEntry::exists(const QString& valueName) const
{
    return QFile::exists(valuePath(valueName));
}

std::optional<QString> EndpointEntry::read(const QString& valueName) const
{
    QFile f(valuePath(valueName));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString value = QString::fromUtf8(f.read(kMaxValueBytes)).trimmed();
    if (!isEndpointName(value))
        return std::nullopt;
    return value;
}

bool EndpointEntry::writeIfMissing(const QString& valueName, const QString& endpoint) const
{
    // The value is written whole into a file of its own and then linked to its name: link()
    // fails when the name exists, so of two recorders starting together exactly one stores.
    const QString target = valuePath(valueName);
    const QString temporary =
        m_keyFolder + QStringLiteral(".new-%1").arg(QRandomGenerator::system()->generate64(), 16,
                                                    16, QLatin1Char('0'));
    QString error;
    if (!AtomicFile::write(temporary, QByteArray(endpoint.toUtf8() + '\n'), &error))
        fail(QStringLiteral("cannot write %1: %2").arg(temporary, error));
    const int linked =
        ::link(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData());
    const int linkErrno = errno;
    QFile::remove(temporary);
    if (linked == 0)
        return true;
    if (linkErrno == EEXIST)
        return false;
    errno = linkErrno;
    fail(QStringLiteral("cannot store %1: %2").arg(target, systemError()));
}

void EndpointEntry::write(const QString& valueName, const QString& endpoint) const
{
    QString error;
    if (!AtomicFile::write(valuePath(valueName), QByteArray(endpoint.toUtf8() + '\n'), &error))
        fail(QStringLiteral("cannot store %1: %2").arg(valuePath(valueName), error));
}

void EndpointEntry::removeIfHolds(const QString& valueName, const QString& endpoint) const
{
    if (read(valueName) != endpoint)
        return;
    const QString path = valuePath(valueName);
    if (!QFile::remove(path) && QFile::exists(path))
        fail(QStringLiteral("cannot delete %1").arg(path));
}
