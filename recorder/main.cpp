#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/base/servicesupervision.h"
#include "recorder/core/calvetraapplication.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/tdispecerat.h"
#include "recorder/core/unixsignalwatcher.h"
#include "recorder/instance/instanceclaim.h"
#include "recorder/instance/instancewait.h"
#include "recorder/instance/tasteptati.h"
#include "shared/clock.h"
#include "shared/owneronly.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <csignal>
#include <cstdio>
#include <memory>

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

// Runs the claim of the program folder until it is decided (at most its patience). False when
// this start ends: another recorder holds the folder, or a termination signal came. A lock that
// cannot be taken at all goes on to the creation, which says why the recorder cannot run.
bool claimProgramFolder(RecorderEngine& engine, UnixSignalWatcher& watcher)
{
    const std::unique_ptr<InstanceClaim> claim = engine.claimProgramFolder();
    QEventLoop loop;
    bool terminated = false;
    QObject::connect(claim.get(), &InstanceClaim::decided, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &UnixSignalWatcher::received, &loop, [&](int) {
        terminated = true;
        loop.quit();
    });
    claim->start();
    if (claim->result() == InstanceClaim::Result::Undecided)
        loop.exec();
    if (terminated)
        return false;
    const QString holder = claim->holderPid() > 0
                               ? QStringLiteral(" (process %1)").arg(claim->holderPid())
                               : QString();
    switch (claim->result()) {
    case InstanceClaim::Result::Owner:
    case InstanceClaim::Result::Failed:
        return true;
    case InstanceClaim::Result::Duplicate:
    case InstanceClaim::Result::Undecided:
        break;
    }
    if (claim->broughtToFront())
        std::fprintf(stderr,
                     "Calvetra already runs for this program folder%s: it was brought to the "
                     "front, and this start ends.\n",
                     qPrintable(holder));
    else
        std::fprintf(stderr,
                     "Calvetra already runs for this program folder%s, but did not answer; "
                     "this start ends.\n",
                     qPrintable(holder));
    return false;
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
    // One recorder per program folder, decided by the folder's lock before anything is written.
    // A start that does not get it asks the holder to come to the front and ends.
    if (!claimProgramFolder(engine, signalWatcher))
        return 0;
    QString error;
    if (!engine.create(&error)) {
        const QString message = QStringLiteral("Calvetra cannot start: %1").arg(error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        const QString platform = QGuiApplication::platformName();
        if (platform != u"offscreen" && platform != u"minimal")
            QMessageBox::critical(nullptr, QStringLiteral("Calvetra"), message);
        return ServiceSupervision::kCannotRunExitStatus;
    }

    RecorderCore& core = engine.core();
    TDispecerat window(engine);
    QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &core,
                     [&core](int) { core.forceClose(); });
    // Without a window manager "maximised" means nothing: fill the screen ourselves.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();

    // The splash of the start, for its 6 s over the window: the start-up sequence runs behind
    // it, so the lines record from the first idle moment on.
    const std::unique_ptr<InstanceWait> wait = engine.beginInstanceCheck();
    std::unique_ptr<TAsteptati> asteptati;
    if (wait) {
        const TranslationStore& texts = core.translations();
        asteptati = std::make_unique<TAsteptati>(
            *wait, texts.GetTranslation(QStringLiteral("ID0024")),
            texts.GetTranslation(QStringLiteral("ID0037")) + QStringLiteral(" " CALVETRA_VERSION),
            texts.GetTranslation(QStringLiteral("ID1107")));
        asteptati->show();
    }
    const int status = app.exec();
    // A restart under the unit ends with the status the unit restarts on; one whose launcher
    // did not start leaves nothing to bring the recorder back: say so to whoever started it.
    return core.exitStatus(status);
}
