#include "about/about.h"
#include "editor/recovery.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/icon.h"
#include "platform/openfile.h"
#include "platform/recentmenu.h"
#include "platform/translations.h"
#include "protected/sifegiris.h"
#include "shell/MDIFrame.h"
#include "shell/instance.h"
#include "shell/program.h"
#include "shell/recovered.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef YAZMIRA_STARTUP_PROBE
#include "startup/probe.h" // the start-up benchmark's build only
#endif

namespace {

void NameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vema Yazmira"));
    QCoreApplication::setApplicationVersion(QStringLiteral(YAZMIRA_VERSION));
}

void DescribeArguments(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Türkçe arayüzlü zengin metin düzenleyici (.txt ve şifreli .kpz belgeler)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("dosyalar"),
        QStringLiteral("Açılacak .txt ve .kpz belgeleri."), QStringLiteral("[dosya...]"));
}

bool AsksForInformation(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char* option : { "-h", "--help", "-?", "--help-all", "-v", "--version" }) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

// The platform plugin Qt will load: "-platform NAME", else QT_QPA_PLATFORM.
QByteArray PlatformName(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return argv[i + 1];
    }
    return qgetenv("QT_QPA_PLATFORM");
}

// Without a display the xcb plugin fails with advice to reinstall; say what
// is really missing instead.
bool DisplayMissing(int argc, char* argv[])
{
    const QByteArray platform = PlatformName(argc, argv);
    const bool needsDisplay
        = platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    return needsDisplay && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    if (AsksForInformation(argc, argv)) {
        QCoreApplication core(argc, argv);
        NameApplication();
        QCommandLineParser parser;
        DescribeArguments(parser);
        parser.process(core); // prints and exits
        return 0;
    }
    if (DisplayMissing(argc, argv)) {
        std::fputs("yazmira: no display to open windows on (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set); start it in a desktop session, or under xvfb-run to try it\n",
            stderr);
        return 1;
    }

    QApplication app(argc, argv);
    KeepDescriptorsForMessages();
    NameApplication();
    QApplication::setDesktopFileName(QStringLiteral("org.example.vema.Yazmira"));
    QApplication::setWindowIcon(AppIcon());
    LoadQtTranslations(QLocale::system());
    LoadOwnTranslations(QLocale::system());

    QCommandLineParser parser;
    DescribeArguments(parser);
    parser.process(app);

    // Files named on the command line (the file manager's "open with") go to
    // the program already running, if there is one. One that is there but
    // does not answer in time keeps its socket; this start then opens its
    // files itself.
    const QStringList files = FilesFromArguments(parser.positionalArguments(), QDir::currentPath());
    const SingleInstance::Handed handed = SingleInstance::SendToRunning(files);
    if (handed == SingleInstance::Handed::Delivered)
        return 0;

    RecentFilesStore::Shared().UseSettings();
    // Before the windows, and so gone after them: closing them removes
    // their copies, and its own end removes the rest.
    RecoveryCopies copies(recovery::DefaultFolder());
    ProgramWindows windows;
    TFrameForm& frame = windows.Frame();
    frame.RememberGeometry();
    ConnectRecovery(frame, copies);

    SingleInstance instance;
    if (handed == SingleInstance::Handed::NoneRunning) {
        instance.Listen([&frame](const QStringList& sent) {
            if (frame.isMinimized())
                frame.showNormal();
            frame.raise();
            frame.activateWindow();
            frame.OpenFilesWhenIdle(sent);
        });
    }

    frame.show();
#ifdef YAZMIRA_STARTUP_PROBE
    ExitAtFirstPaint probe(frame);
#endif
    // Files named on the command line wait while the dialog is up.
    QTimer::singleShot(0, &frame,
        [&windows, &copies] { Guard(&windows.Frame(), [&] { OfferRecovered(windows, copies); }); });
    if (!files.isEmpty())
        frame.OpenFilesWhenIdle(files);
    return QApplication::exec();
}
