// Fills a program folder made by "calvetra-admin init" with demo users, calls and recordings.
#include "recorder/archive/databaseconnections.h"
#include "recorder/core/recordercore.h"
#include "shared/clock.h"
#include "shared/formatdt.h"
#include "shared/owneronly.h"
#include "tools/demofolder/demoannotations.h"
#include "tools/demofolder/demorecords.h"
#include "tools/demofolder/demousers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <algorithm>

int main(int argc, char* argv[])
{
    // It writes recordings into the program folder, as the recorder does.
    OwnerOnly::restrictNewFiles();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("calvetra-demo-folder"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Fills a program folder made by \"calvetra-admin init\" with demo users (an "
        "administrator, a supervisor and a user of extension 101) and with calls and "
        "recordings of every kind on today and yesterday, stored as the recorder stores them."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(
        QStringLiteral("program-folder"),
        QStringLiteral("The program folder (default: the folder of this program)."),
        QStringLiteral("dir"), QCoreApplication::applicationDirPath());
    const QCommandLineOption audioOption(
        QStringLiteral("audio-folder"),
        QStringLiteral("The folder of conversation1.wav ... conversation3.wav."),
        QStringLiteral("dir"), QStringLiteral(CALVETRA_DEMO_AUDIO_DIR));
    const QCommandLineOption automaticOption(
        QStringLiteral("automatic-login"),
        QStringLiteral("Also add the administrator with empty name and password that the "
                       "recorder logs in with at start-up."));
    std::vector<DemoUser> users = DemoUsers::defaults();
    std::vector<QCommandLineOption> passwordOptions;
    for (const DemoUser& user : users)
        passwordOptions.emplace_back(user.loginName + QStringLiteral("-password"),
                                     QStringLiteral("Password of the demo user %1 (default %2).")
                                         .arg(user.loginName, user.password),
                                     QStringLiteral("password"));
    parser.addOption(folderOption);
    parser.addOption(audioOption);
    parser.addOption(automaticOption);
    for (const QCommandLineOption& option : passwordOptions)
        parser.addOption(option);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    for (size_t i = 0; i < users.size(); ++i) {
        if (parser.isSet(passwordOptions[i]))
            users[i].password = parser.value(passwordOptions[i]);
        if (users[i].password.isEmpty()) {
            err << "calvetra-demo-folder: the password of " << users[i].loginName << " is empty\n";
            return 2;
        }
    }
    if (parser.isSet(automaticOption))
        users.push_back(DemoUsers::automaticLogin());

    QString error;
    const auto samples =
        DemoRecords::loadSamples(QDir(parser.value(audioOption)).absolutePath() + u'/', &error);
    if (samples.empty()) {
        err << "calvetra-demo-folder: " << error << "\n";
        return 2;
    }

    const QString folder = QDir(parser.value(folderOption)).absolutePath() + u'/';
    SystemClock clock;
    RecorderCore core(clock, folder);
    if (!core.FormCreate(&error)) {
        err << "calvetra-demo-folder: " << folder
            << " has no main database to fill (run calvetra-admin init first): " << error << "\n";
        return 3;
    }
    try {
        Database& main = core.connections().main;
        const QStringList present = DemoUsers::existing(main, users);
        if (!present.isEmpty()) {
            err << "calvetra-demo-folder: " << folder << " holds the demo users already ("
                << present.join(QStringLiteral(", ")) << "); nothing was changed\n";
            return 3;
        }
        DemoUsers::add(main, core.ids(), users);
        const QDateTime now = clock.now();
        for (const QDate& day : {now.date().addDays(-1), now.date()}) {
            const auto stored = DemoRecords::fillDay(core, samples, day, now);
            out << FormatDT::date(day) << ": " << stored.calls << " calls, " << stored.recordings
                << " recordings\n";
        }
        const auto supervisor = std::find_if(users.begin(), users.end(), [](const DemoUser& user) {
            return user.rights == QStringLiteral("Supervisor");
        });
        DemoAnnotations::add(core, supervisor != users.end() ? supervisor->loginName
                                                             : QStringLiteral("Calvetra"));
        out << "a note on the newest row, an evidence hold on the one before it\n";
    } catch (const std::exception& e) {
        err << "calvetra-demo-folder: " << e.what() << "\n";
        return 3;
    }
    for (const DemoUser& user : users) {
        if (user.loginName.isEmpty())
            out << "automatic login: an administrator with empty name and password\n";
        else
            out << "user " << user.loginName << " (" << user.rights << "): password "
                << user.password << "\n";
    }
    return 0;
}
