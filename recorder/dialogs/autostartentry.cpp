#include "recorder/dialogs/autostartentry.h"

#include "shared/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString AutostartEntry::kFileName = QStringLiteral("Start Calvetra.desktop");

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return folder;
}

// The escapes of a value of type string: backslash, newline, tab and carriage return.
QString escapeString(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace

AutostartEntry::AutostartEntry(QString folder, QString programFolder)
    : m_folder(withSlash(std::move(folder))), m_programFolder(withSlash(std::move(programFolder)))
{}

QString AutostartEntry::defaultFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return withSlash(config) + QStringLiteral("autostart/");
    return withSlash(QDir::homePath()) + QStringLiteral(".config/autostart/");
}

QString AutostartEntry::filePath() const
{
    return m_folder + kFileName;
}

bool AutostartEntry::exists() const
{
    const QFileInfo info(filePath());
    return info.exists() || info.isSymLink();
}

bool AutostartEntry::startsLauncher() const
{
    const QFileInfo info(filePath());
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(filePath());
    // A desktop entry is a few lines; a large file of the name is no entry of ours.
    constexpr qint64 kMaxEntryBytes = 64 * 1024;
    if (info.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QString exec =
        QStringLiteral("Exec=") + execArgument(m_programFolder + QStringLiteral("Start"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed == exec || trimmed.startsWith(exec + u' '))
            return true;
    }
    return false;
}

bool AutostartEntry::apply(bool on) const
{
    const QString path = filePath();
    if (on) {
        if (startsLauncher())
            return true;
        const QFileInfo present(path);
        if (present.isDir() && !present.isSymLink()) {
            qWarning("Autostart entry: \"%s\" is a folder; it is left as it is and the launcher "
                     "does not start at log-on",
                     qUtf8Printable(path));
            return false;
        }
        // A link is replaced by the file itself (the rename takes the link's place, never
        // its target's).
        if (!QDir().mkpath(m_folder)) {
            qWarning("Autostart entry: the folder \"%s\" cannot be made", qUtf8Printable(m_folder));
            return false;
        }
        QString error;
        if (!AtomicFile::write(
                path, desktopEntry(m_programFolder + QStringLiteral("Start")).toUtf8(), &error)) {
            qWarning("Autostart entry: \"%s\" cannot be written: %s", qUtf8Printable(path),
                     qUtf8Printable(error));
            return false;
        }
        return true;
    }
    if (!exists())
        return true;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        qWarning("Autostart entry: \"%s\" is a folder; it is left as it is", qUtf8Printable(path));
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        qWarning("Autostart entry: \"%s\" cannot be removed: %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

QString AutostartEntry::execArgument(const QString& path)
{
    // Inside double quotes the characters '"', '`', '$' and '\' take a backslash; a literal
    // '%' is written "%%" (a single one starts a field code). The string escapes come on top,
    // so a backslash of the path ends up as four.
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : path) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += u'\\';
        else if (ch == u'%')
            quoted += u'%';
        quoted += ch;
    }
    quoted += u'"';
    return escapeString(quoted);
}

QString AutostartEntry::desktopEntry(const QString& launcherPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Start Calvetra\n"
                          "Exec=") +
           execArgument(launcherPath) +
           QStringLiteral("\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}
