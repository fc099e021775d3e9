#ifdef YAZMIRA_CORE_TESTS
#include <QGuiApplication>
using TestApplication = QGuiApplication; // fonts for documents, no widgets
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own settings (recent files, the window's place) are never
    // read or written by a test, nor by the programs a test starts.
    const QTemporaryDir config;
    if (!config.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Nor the user's data (the personal word list).
    const QTemporaryDir data;
    if (!data.isValid())
        return 2;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Vema Yazmira"));
    return RUN_ALL_TESTS();
}
