#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/core/calvetraapplication.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/tdispecerat.h"
#include "recorder/core/unixsignalwatcher.h"
#include "recorder/instance/instancewait.h"
#include "recorder/instance/tasteptati.h"
#include "shared/clock.h"
#include "shared/owneronly.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScreen>
#include <csignal>
#include <cstdio>

namespace {

void describeProgram(QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("Calvetra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CALVETRA_VERSION));
    parser.setApplicationDescription(
        QStringLiteral("Calvetra records the telephone and radio lines of a dispatch centre."));
    parser.addHelpOption();
    parser.addVersionOption();
}

// Answers --help and --version before any window system is needed, so that they work on a
// console without a display. Returns when the recorder is to start.
void answerHelpAndVersion(int argc, char* argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        asked = asked || arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" ||
                arg == "-v" || arg == "--version";
    }
    if (!asked)
        return;
    int consoleArgc = argc;
    QCoreApplication console(consoleArgc, argv);
    QCommandLineParser parser;
    describeProgram(parser);
    parser.process(console); // prints and exits
}

} // namespace

int main(int argc, char* argv[])
{
    // Recordings, call-detail lines and the databases are readable by this account only.
    OwnerOnly::restrictNewFiles();
    answerHelpAndVersion(argc, argv);

    CalvetraApplication app(argc, argv);
    QCommandLineParser parser;
    describeProgram(parser);
    parser.process(app);
    QApplication::setQuitOnLastWindowClosed(false);

    // Installed first, so that a termination request during start-up still waits for the
    // event loop and runs the full shutdown.
    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});

    SystemClock clock;
    RecorderEngine engine(clock, QCoreApplication::applicationDirPath(), &captureDeviceNames);
    QString error;
    if (!engine.create(&error)) {
        const QString message = QStringLiteral("Calvetra cannot start: %1").arg(error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        const QString platform = QGuiApplication::platformName();
        if (platform != u"offscreen" && platform != u"minimal")
            QMessageBox::critical(nullptr, QStringLiteral("Calvetra"), message);
        return 2;
    }

    // The single-instance guard: while the wait window is shown, a recorder already running for
    // this program folder is probed; when it answers, it comes to the front and this one ends.
    if (const std::unique_ptr<InstanceWait> wait = engine.beginInstanceCheck()) {
        const TranslationStore& texts = engine.core().translations();
        TAsteptati asteptati(*wait, texts.GetTranslation(QStringLiteral("ID0024")),
                             texts.GetTranslation(QStringLiteral("ID0037")) +
                                 QStringLiteral(" " CALVETRA_VERSION));
        bool terminated = false;
        QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &asteptati, [&](int) {
            terminated = true;
            asteptati.reject();
        });
        asteptati.exec();
        if (terminated)
            return 0;
        if (engine.endInstanceCheck(*wait)) {
            std::fprintf(stderr, "Calvetra already runs for this program folder: it was brought "
                                 "to the front, and this start ends.\n");
            return 0;
        }
    }

    RecorderCore& core = engine.core();
    TDispecerat window(engine);
    QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &core,
                     [&core](int) { core.forceClose(); });
    // Without a window manager "maximised" means nothing: fill the screen ourselves.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    const int status = app.exec();
    // A restart whose launcher did not start leaves nothing to bring the recorder back: say so
    // to whoever started it.
    return core.restartFailed() ? 3 : status;
}
